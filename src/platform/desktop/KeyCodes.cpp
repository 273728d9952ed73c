/*
 * Translates shortcuts between their stored numbers, Qt's keys and modifiers, and the text people
 * read. The lookups scan constant tables from the front; the key and modifier tables serve both
 * directions, while names have a table of their own. Unknown keys give no value and unknown names
 * give "?", so stored numbers can be passed in unchecked. A shortcut is meant to pass
 * isAcceptable() before it is registered; that check uses the same key lookup as qtKey(), so an
 * accepted shortcut has a Qt key.
 */
#include "platform/desktop/KeyCodes.h"

#include <QStringList>

#include <array>

namespace marbletray {
namespace {

// One pair of keyTable, which is read from code to key and from key to code. The first match wins,
// so a code or a key entered twice would no longer survive the round trip.
struct KeyEntry
{
    qint64 code;
    Qt::Key key;
};

// Stored key codes are the original platform's virtual key codes (positions on a US
// keyboard); this is the one place that knows them.
constexpr std::array keyTable{
    KeyEntry{0, Qt::Key_A},          KeyEntry{1, Qt::Key_S},          KeyEntry{2, Qt::Key_D},
    KeyEntry{3, Qt::Key_F},          KeyEntry{4, Qt::Key_H},          KeyEntry{5, Qt::Key_G},
    KeyEntry{6, Qt::Key_Z},          KeyEntry{7, Qt::Key_X},          KeyEntry{8, Qt::Key_C},
    KeyEntry{9, Qt::Key_V},          KeyEntry{11, Qt::Key_B},         KeyEntry{12, Qt::Key_Q},
    KeyEntry{13, Qt::Key_W},         KeyEntry{14, Qt::Key_E},         KeyEntry{15, Qt::Key_R},
    KeyEntry{16, Qt::Key_Y},         KeyEntry{17, Qt::Key_T},         KeyEntry{18, Qt::Key_1},
    KeyEntry{19, Qt::Key_2},         KeyEntry{20, Qt::Key_3},         KeyEntry{21, Qt::Key_4},
    KeyEntry{22, Qt::Key_6},         KeyEntry{23, Qt::Key_5},         KeyEntry{24, Qt::Key_Equal},
    KeyEntry{25, Qt::Key_9},         KeyEntry{26, Qt::Key_7},         KeyEntry{27, Qt::Key_Minus},
    KeyEntry{28, Qt::Key_8},         KeyEntry{29, Qt::Key_0},         KeyEntry{30, Qt::Key_BracketRight},
    KeyEntry{31, Qt::Key_O},         KeyEntry{32, Qt::Key_U},         KeyEntry{33, Qt::Key_BracketLeft},
    KeyEntry{34, Qt::Key_I},         KeyEntry{35, Qt::Key_P},         KeyEntry{36, Qt::Key_Return},
    KeyEntry{37, Qt::Key_L},         KeyEntry{38, Qt::Key_J},         KeyEntry{39, Qt::Key_Apostrophe},
    KeyEntry{40, Qt::Key_K},         KeyEntry{41, Qt::Key_Semicolon}, KeyEntry{42, Qt::Key_Backslash},
    KeyEntry{43, Qt::Key_Comma},     KeyEntry{44, Qt::Key_Slash},     KeyEntry{45, Qt::Key_N},
    KeyEntry{46, Qt::Key_M},         KeyEntry{47, Qt::Key_Period},    KeyEntry{48, Qt::Key_Tab},
    KeyEntry{49, Qt::Key_Space},     KeyEntry{50, Qt::Key_QuoteLeft}, KeyEntry{51, Qt::Key_Backspace},
    KeyEntry{53, Qt::Key_Escape},    KeyEntry{64, Qt::Key_F17},       KeyEntry{79, Qt::Key_F18},
    KeyEntry{80, Qt::Key_F19},       KeyEntry{90, Qt::Key_F20},       KeyEntry{96, Qt::Key_F5},
    KeyEntry{97, Qt::Key_F6},        KeyEntry{98, Qt::Key_F7},        KeyEntry{99, Qt::Key_F3},
    KeyEntry{100, Qt::Key_F8},       KeyEntry{101, Qt::Key_F9},       KeyEntry{103, Qt::Key_F11},
    KeyEntry{105, Qt::Key_F13},      KeyEntry{106, Qt::Key_F16},      KeyEntry{107, Qt::Key_F14},
    KeyEntry{109, Qt::Key_F10},      KeyEntry{111, Qt::Key_F12},      KeyEntry{113, Qt::Key_F15},
    KeyEntry{115, Qt::Key_Home},     KeyEntry{116, Qt::Key_PageUp},   KeyEntry{117, Qt::Key_Delete},
    KeyEntry{118, Qt::Key_F4},       KeyEntry{119, Qt::Key_End},      KeyEntry{120, Qt::Key_F2},
    KeyEntry{121, Qt::Key_PageDown}, KeyEntry{122, Qt::Key_F1},       KeyEntry{123, Qt::Key_Left},
    KeyEntry{124, Qt::Key_Right},    KeyEntry{125, Qt::Key_Down},     KeyEntry{126, Qt::Key_Up},
};

// Kept apart from KeyEntry because a code may have a Qt key and no name: 64 maps to F17 in
// keyTable but is shown as "?". A new key that people should be able to read needs an entry in
// both tables.
struct KeyNameEntry
{
    qint64 code;
    const char* name; // UTF-8
};

// The names people see for keys, as the recorder shows them; other codes show "?".
constexpr std::array keyNameTable{
    KeyNameEntry{0, "A"},        KeyNameEntry{1, "S"},        KeyNameEntry{2, "D"},
    KeyNameEntry{3, "F"},        KeyNameEntry{4, "H"},        KeyNameEntry{5, "G"},
    KeyNameEntry{6, "Z"},        KeyNameEntry{7, "X"},        KeyNameEntry{8, "C"},
    KeyNameEntry{9, "V"},        KeyNameEntry{11, "B"},       KeyNameEntry{12, "Q"},
    KeyNameEntry{13, "W"},       KeyNameEntry{14, "E"},       KeyNameEntry{15, "R"},
    KeyNameEntry{16, "Y"},       KeyNameEntry{17, "T"},       KeyNameEntry{18, "1"},
    KeyNameEntry{19, "2"},       KeyNameEntry{20, "3"},       KeyNameEntry{21, "4"},
    KeyNameEntry{22, "6"},       KeyNameEntry{23, "5"},       KeyNameEntry{24, "="},
    KeyNameEntry{25, "9"},       KeyNameEntry{26, "7"},       KeyNameEntry{27, "-"},
    KeyNameEntry{28, "8"},       KeyNameEntry{29, "0"},       KeyNameEntry{30, "]"},
    KeyNameEntry{31, "O"},       KeyNameEntry{32, "U"},       KeyNameEntry{33, "["},
    KeyNameEntry{34, "I"},       KeyNameEntry{35, "P"},       KeyNameEntry{36, "\u21A9"},
    KeyNameEntry{37, "L"},       KeyNameEntry{38, "J"},       KeyNameEntry{39, "'"},
    KeyNameEntry{40, "K"},       KeyNameEntry{41, ";"},       KeyNameEntry{42, "\\"},
    KeyNameEntry{43, ","},       KeyNameEntry{44, "/"},       KeyNameEntry{45, "N"},
    KeyNameEntry{46, "M"},       KeyNameEntry{47, "."},       KeyNameEntry{48, "\u21E5"},
    KeyNameEntry{49, "Space"},   KeyNameEntry{50, "`"},       KeyNameEntry{51, "\u232B"},
    KeyNameEntry{53, "\u238B"},  KeyNameEntry{96, "F5"},      KeyNameEntry{97, "F6"},
    KeyNameEntry{98, "F7"},      KeyNameEntry{99, "F3"},      KeyNameEntry{100, "F8"},
    KeyNameEntry{101, "F9"},     KeyNameEntry{103, "F11"},    KeyNameEntry{109, "F10"},
    KeyNameEntry{111, "F12"},    KeyNameEntry{118, "F4"},     KeyNameEntry{120, "F2"},
    KeyNameEntry{122, "F1"},     KeyNameEntry{123, "\u2190"}, KeyNameEntry{124, "\u2192"},
    KeyNameEntry{125, "\u2193"}, KeyNameEntry{126, "\u2191"},
};

struct ModifierEntry
{
    quint32 flag;
    Qt::KeyboardModifier modifier;
};

// Qt on Linux reports the Ctrl key as ControlModifier and the Super key as MetaModifier, so the
// stored control flag pairs with Meta and the command flag with Control. Each flag is a single bit
// and each modifier appears once, which makes qtModifiers() and modifierFlags() inverse to each
// other for these four.
constexpr std::array modifierTable{
    ModifierEntry{Shortcut::commandFlag, Qt::ControlModifier},
    ModifierEntry{Shortcut::optionFlag, Qt::AltModifier},
    ModifierEntry{Shortcut::controlFlag, Qt::MetaModifier},
    ModifierEntry{Shortcut::shiftFlag, Qt::ShiftModifier},
};

// Modifier bits are a 32-bit flag set; anything outside that range is not one.
bool isFlagSet(qint64 modifiers)
{
    // Negative numbers must be kept out because their high bits are set: -1 would seem to hold all
    // four flags at once.
    return modifiers >= 0 && modifiers <= 0xFFFFFFFFLL;
}

} // namespace

namespace KeyCodes {

// Each setting replaces its own default independently of the other. A stored key code 0 without
// stored modifiers gives the A key with Command+Option. Nothing is checked here; that is left to
// isAcceptable().
Shortcut fromSettings(std::optional<qint64> keyCode, std::optional<qint64> modifiers)
{
    Shortcut shortcut;
    if (keyCode)
        shortcut.keyCode = *keyCode;
    if (modifiers)
        shortcut.modifiers = *modifiers;
    return shortcut;
}

bool isAcceptable(const Shortcut& shortcut)
{
    // The mask below looks at three bits only, so a value such as 0x100100000, which has the
    // command bit but exceeds 32 bits, would pass without this test.
    if (!isFlagSet(shortcut.modifiers))
        return false;
    // Shift is left out, as Shift with a letter is ordinary typing. The mask is 0x1C0000: Shift
    // alone (0x20000) leaves 0 and is refused, while the default 0x180000 with key code 7 is
    // accepted.
    constexpr qint64 required = Shortcut::commandFlag | Shortcut::optionFlag | Shortcut::controlFlag;
    return (shortcut.modifiers & required) != 0 && qtKey(shortcut.keyCode).has_value();
}

std::optional<Qt::Key> qtKey(qint64 keyCode)
{
    // The code can't serve as an index into the table, since the codes have gaps, such as 10 and
    // 52.
    for (const KeyEntry& entry : keyTable) {
        if (entry.code == keyCode)
            return entry.key;
    }
    return std::nullopt;
}

std::optional<qint64> keyCode(Qt::Key key)
{
    // Keys must match exactly: the keypad's Qt::Key_Enter is not Qt::Key_Return and has no code
    // here.
    for (const KeyEntry& entry : keyTable) {
        if (entry.key == key)
            return entry.code;
    }
    return std::nullopt;
}

Qt::KeyboardModifiers qtModifiers(qint64 modifiers)
{
    Qt::KeyboardModifiers result;
    // A value out of range gives no modifiers at all, rather than those its low bits happen to
    // name.
    if (!isFlagSet(modifiers))
        return result;
    for (const ModifierEntry& entry : modifierTable) {
        // Bits without an entry fall away here: 0x180001 gives Control and Alt.
        if (modifiers & entry.flag)
            result |= entry.modifier;
    }
    return result;
}

qint64 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    qint64 result = 0;
    for (const ModifierEntry& entry : modifierTable) {
        // Modifiers without an entry, such as Qt::KeypadModifier, add nothing. Control with Shift
        // gives 0x100000 | 0x20000 = 0x120000.
        if (modifiers.testFlag(entry.modifier))
            result |= entry.flag;
    }
    return result;
}

QString keyName(qint64 keyCode)
{
    for (const KeyNameEntry& entry : keyNameTable) {
        // The names include arrows and key symbols beyond Latin-1, so the bytes have to be read as
        // UTF-8.
        if (entry.code == keyCode)
            return QString::fromUtf8(entry.name);
    }
    return QStringLiteral("?");
}

QString displayText(const Shortcut& shortcut)
{
    // Going through qtModifiers() means that modifiers out of range leave the key name standing
    // alone.
    const Qt::KeyboardModifiers modifiers = qtModifiers(shortcut.modifiers);
    QStringList parts;
    // Names as the Linux desktops show them; Qt would call Super "Meta".
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Super");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    // The key comes last and is added even when it is unknown, so the text can't end in a bare
    // plus sign. Modifiers 0x60000 with key code 49 read "Super+Shift+Space".
    parts << keyName(shortcut.keyCode);
    return parts.join(QLatin1Char('+'));
}

} // namespace KeyCodes
} // namespace marbletray
