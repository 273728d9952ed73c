/*
 * Checks KeyCodes in both directions: native key codes against Qt keys, and modifier flags against
 * Qt modifiers. It also covers what is built on these: a Shortcut filled in from stored settings,
 * the rule for which shortcuts are acceptable, and the text that shows one. Known pairs are run
 * there and back, while codes with no key, foreign bits and negative values must come out empty,
 * dropped or refused. The tests share only the constant key table and can run in any order.
 */
#include "platform/desktop/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace marbletray {
namespace {

// A pair that must hold both ways, so neither a code nor a key may appear in two rows with
// different partners.
struct KeyCase
{
    qint64 code;
    Qt::Key key;
};

// The public virtual key codes of the original platform.
const KeyCase keyCases[] = {
    {0, Qt::Key_A},
    {1, Qt::Key_S},
    {6, Qt::Key_Z},
    {7, Qt::Key_X},
    {11, Qt::Key_B},
    {16, Qt::Key_Y},
    {17, Qt::Key_T},
    {18, Qt::Key_1},
    {22, Qt::Key_6},
    {23, Qt::Key_5},
    {29, Qt::Key_0},
    {24, Qt::Key_Equal},
    {27, Qt::Key_Minus},
    {30, Qt::Key_BracketRight},
    {33, Qt::Key_BracketLeft},
    {36, Qt::Key_Return},
    {39, Qt::Key_Apostrophe},
    {41, Qt::Key_Semicolon},
    {42, Qt::Key_Backslash},
    {43, Qt::Key_Comma},
    {44, Qt::Key_Slash},
    {46, Qt::Key_M},
    {47, Qt::Key_Period},
    {48, Qt::Key_Tab},
    {49, Qt::Key_Space},
    {50, Qt::Key_QuoteLeft},
    {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},
    {122, Qt::Key_F1},
    {120, Qt::Key_F2},
    {99, Qt::Key_F3},
    {118, Qt::Key_F4},
    {96, Qt::Key_F5},
    {97, Qt::Key_F6},
    {98, Qt::Key_F7},
    {100, Qt::Key_F8},
    {101, Qt::Key_F9},
    {109, Qt::Key_F10},
    {103, Qt::Key_F11},
    {111, Qt::Key_F12},
    {115, Qt::Key_Home},
    {116, Qt::Key_PageUp},
    {117, Qt::Key_Delete},
    {119, Qt::Key_End},
    {121, Qt::Key_PageDown},
    {123, Qt::Key_Left},
    {124, Qt::Key_Right},
    {125, Qt::Key_Down},
    {126, Qt::Key_Up},
};

// Both functions return an optional that is compared with a plain value, so a missing entry fails
// the check just as a wrong one does.
TEST(KeyCodesTest, KeyTableBothWays)
{
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyCodes::qtKey(c.code), c.key);
        EXPECT_EQ(KeyCodes::keyCode(c.key), c.code);
    }
}

// Covers the letters and digits that keyCases leaves out, such as C and D. Two keys sharing a code
// would make the set smaller than 26 + 10 = 36.
TEST(KeyCodesTest, EveryLetterAndDigitIsInTheTableOnce)
{
    std::set<qint64> codes;
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        codes.insert(KeyCodes::keyCode(Qt::Key(key)).value_or(-1));
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        codes.insert(KeyCodes::keyCode(Qt::Key(key)).value_or(-1));
    EXPECT_EQ(codes.size(), 36u);
    // The size alone does not prove this: with one key missing, the set would hold 35 codes and
    // -1, which is still 36 entries.
    EXPECT_FALSE(codes.contains(-1));
    // The way back must agree as well: code to key to the same code.
    for (qint64 code : codes)
        EXPECT_EQ(KeyCodes::keyCode(*KeyCodes::qtKey(code)), code);
}

TEST(KeyCodesTest, CodesOutsideTheTable)
{
    // The last value has nothing but zeros in its low 32 bits. Cut to an int it would become 0,
    // which is the A key, so the lookup has to use all 64 bits.
    for (qint64 code : {qint64(10), qint64(52), qint64(127), qint64(-1), qint64(1) << 33})
        EXPECT_FALSE(KeyCodes::qtKey(code).has_value()) << code;
    // Shift counts as a modifier flag here, not as a key with a code of its own.
    EXPECT_FALSE(KeyCodes::keyCode(Qt::Key_Shift).has_value());
    EXPECT_FALSE(KeyCodes::keyCode(Qt::Key_Eacute).has_value());
}

TEST(KeyCodesTest, ModifierBits)
{
    struct Case
    {
        qint64 flags;
        Qt::KeyboardModifiers modifiers;
    };
    // The names cross over: commandFlag becomes Qt's Control, while controlFlag becomes Qt's Meta.
    // Swapping the two would change what each saved shortcut means.
    const Case cases[] = {
        {Shortcut::commandFlag, Qt::ControlModifier},
        {Shortcut::optionFlag, Qt::AltModifier},
        {Shortcut::controlFlag, Qt::MetaModifier},
        {Shortcut::shiftFlag, Qt::ShiftModifier},
        {Shortcut::commandFlag | Shortcut::optionFlag, Qt::ControlModifier | Qt::AltModifier},
        {Shortcut::commandFlag | Shortcut::shiftFlag, Qt::ControlModifier | Qt::ShiftModifier},
        {Shortcut::commandFlag | Shortcut::optionFlag | Shortcut::controlFlag | Shortcut::shiftFlag,
         Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier},
        {0, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The same row is read both ways, so combining flags must neither lose nor add one.
        EXPECT_EQ(KeyCodes::qtModifiers(c.flags), c.modifiers);
        EXPECT_EQ(KeyCodes::modifierFlags(c.modifiers), c.flags);
    }
}

TEST(KeyCodesTest, OtherModifierBitsAreDropped)
{
    // Caps lock (0x10000) and the function key (0x800000) are not part of a shortcut.
    EXPECT_EQ(KeyCodes::qtModifiers(0x10000 | 0x800000), Qt::NoModifier);
    // A foreign bit is taken out without harming the flag beside it.
    EXPECT_EQ(KeyCodes::qtModifiers(Shortcut::optionFlag | 0x10000), Qt::AltModifier);
    EXPECT_EQ(KeyCodes::modifierFlags(Qt::KeypadModifier | Qt::AltModifier), qint64(Shortcut::optionFlag));
    // -1 has every bit set, the four known flags included, yet no modifier comes out: a negative
    // value is rejected as a whole, not masked.
    EXPECT_EQ(KeyCodes::qtModifiers(-1), Qt::NoModifier);
}

TEST(KeyCodesTest, FromSettings)
{
    // Key 7 is X, so this is the shortcut that displayText writes as Ctrl+Alt+X.
    const Shortcut defaults{7, Shortcut::commandFlag | Shortcut::optionFlag};
    // Each absent setting is filled in on its own; a stored key does not bring default modifiers
    // into doubt, nor the reverse.
    EXPECT_EQ(KeyCodes::fromSettings(std::nullopt, std::nullopt), defaults);
    // A stored 0 is the A key, and modifiers 0 are kept (and then refused).
    EXPECT_EQ(KeyCodes::fromSettings(0, std::nullopt), (Shortcut{0, defaults.modifiers}));
    EXPECT_EQ(KeyCodes::fromSettings(std::nullopt, 0), (Shortcut{7, 0}));
    EXPECT_EQ(KeyCodes::fromSettings(49, Shortcut::controlFlag), (Shortcut{49, Shortcut::controlFlag}));
}

TEST(KeyCodesTest, IsAcceptable)
{
    struct Case
    {
        Shortcut shortcut;
        bool acceptable;
    };
    // A shortcut needs a known key and at least one of command, option or control; Shift may join
    // them but is not enough alone. In the last row, bit 40 spoils an otherwise good command flag:
    // unlike qtModifiers, which drops foreign bits such as 0x10000, this check must see the whole
    // 64-bit value.
    const Case cases[] = {
        {Shortcut{}, true},
        {Shortcut{0, Shortcut::commandFlag}, true},
        {Shortcut{7, Shortcut::optionFlag}, true},
        {Shortcut{7, Shortcut::controlFlag}, true},
        {Shortcut{7, Shortcut::controlFlag | Shortcut::shiftFlag}, true},
        {Shortcut{7, Shortcut::shiftFlag}, false},
        {Shortcut{7, 0}, false},
        {Shortcut{7, 0x10000}, false},
        {Shortcut{10, Shortcut::commandFlag}, false},
        {Shortcut{-7, Shortcut::commandFlag}, false},
        {Shortcut{7, -1}, false},
        {Shortcut{7, qint64(Shortcut::commandFlag) | (qint64(1) << 40)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shortcut.keyCode << " " << c.shortcut.modifiers);
        EXPECT_EQ(KeyCodes::isAcceptable(c.shortcut), c.acceptable);
    }
}

TEST(KeyCodesTest, DisplayText)
{
    EXPECT_EQ(KeyCodes::displayText(Shortcut{}), QStringLiteral("Ctrl+Alt+X"));
    EXPECT_EQ(KeyCodes::displayText(Shortcut{0, Shortcut::controlFlag | Shortcut::shiftFlag}),
              QStringLiteral("Super+Shift+A"));
    EXPECT_EQ(KeyCodes::displayText(Shortcut{122, Shortcut::commandFlag}), QStringLiteral("Ctrl+F1"));
    EXPECT_EQ(KeyCodes::displayText(Shortcut{49, Shortcut::optionFlag}), QStringLiteral("Alt+Space"));
    // A code with no key still gives a text, with its modifiers kept and "?" for the key.
    EXPECT_EQ(KeyCodes::displayText(Shortcut{10, Shortcut::commandFlag}), QStringLiteral("Ctrl+?"));
    // The recorder's key names: symbols for the special keys, "?" outside the name table.
    EXPECT_EQ(KeyCodes::displayText(Shortcut{36, Shortcut::commandFlag}), QStringLiteral("Ctrl+\u21A9"));
    EXPECT_EQ(KeyCodes::displayText(Shortcut{126, Shortcut::commandFlag | Shortcut::controlFlag}),
              QStringLiteral("Ctrl+Super+\u2191"));
    // Code 115 does convert to Qt::Key_Home, so having a Qt key does not mean having a name.
    EXPECT_EQ(KeyCodes::displayText(Shortcut{115, Shortcut::commandFlag}), QStringLiteral("Ctrl+?"));
    EXPECT_EQ(KeyCodes::keyName(42), QStringLiteral("\\"));
    EXPECT_EQ(KeyCodes::keyName(53), QStringLiteral("\u238B"));
}

} // namespace
} // namespace marbletray
