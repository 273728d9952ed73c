/*
 * Drives XcbHotKey against a real X server: xdotool presses keys from a separate process and
 * QSignalSpy counts the fired signals that come back. Silence cannot be waited for, so tests that
 * expect none press a grabbed combination last and then check the total. Some tests also act as a
 * second X client on their own xcb connection, either to hold the key first or to rewrite the
 * keyboard map. Grabs, lock state and the map belong to the whole server, so each change has to be
 * undone before the next test.
 */
#include "platform/desktop/XcbHotKey.h"

#include "support/LogCapture.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace marbletray {
namespace {

using marbletray::test::waitMs;
// Key 7 is X, and commandFlag with optionFlag is pressed as Ctrl+Alt: the tests fire this shortcut
// with ctrl+alt+x.
const Shortcut ctrlAltX{7, Shortcut::commandFlag | Shortcut::optionFlag};

class XcbHotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests may take the server
        // and xdotool as given.
        if (const QString why = test::x11Unavailable(); !why.isEmpty())
            GTEST_SKIP() << "No X server for this test: " << why.toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }

    /// Presses keys on the X server as a user would (through XTEST).
    static bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        // waitForFinished() is false on a timeout and also when the program could not start, so
        // the exit status is read only after a real end.
        return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    static bool press(const QString& keys) { return xdotool({QStringLiteral("key"), keys}); }

    /// Presses the registered combination last and waits for it: the server delivers in
    /// order, so by then every earlier press has been seen too.
    static void pressSentinel(QSignalSpy& fired, const QString& keys = QStringLiteral("ctrl+alt+x"))
    {
        const qsizetype before = fired.count();
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(press(keys));
        // The signal may have arrived while press() ran, and wait() only sees signals that come
        // after it starts, so the count is compared first.
        ASSERT_TRUE(fired.count() > before || fired.wait(waitMs));
    }
};

TEST_F(XcbHotKeyTest, RegisteredCombinationFires)
{
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    EXPECT_TRUE(hotKey.isRegistered());

    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+x")));
    ASSERT_TRUE(fired.wait(waitMs));
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(XcbHotKeyTest, OtherCombinationsDoNotFire)
{
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    // The first two lack one modifier, the third adds Shift and the last changes the key, so a
    // match that is too loose in either respect raises the count.
    for (const char* keys : {"ctrl+x", "alt+x", "ctrl+alt+shift+x", "ctrl+alt+y"})
        ASSERT_TRUE(press(QString::fromLatin1(keys))) << keys;
    pressSentinel(fired);
    // The one signal is the sentinel's own; a second would come from one of the presses above.
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(XcbHotKeyTest, TableOfShortcutsFire)
{
    struct Case
    {
        Shortcut shortcut;
        const char* keys;
    };
    // The rows fix how flags map to keys on X11: commandFlag is Ctrl, optionFlag is Alt, shiftFlag
    // is Shift and controlFlag is Super. Key numbers are translated too, for example 0 to A, 49 to
    // space and 126 to Up.
    const Case cases[] = {
        {Shortcut{0, Shortcut::commandFlag}, "ctrl+a"},
        {Shortcut{122, Shortcut::optionFlag | Shortcut::shiftFlag}, "alt+shift+F1"},
        {Shortcut{49, Shortcut::controlFlag}, "super+space"},
        {Shortcut{126, Shortcut::commandFlag | Shortcut::controlFlag}, "ctrl+super+Up"},
        {Shortcut{18, Shortcut::commandFlag | Shortcut::optionFlag}, "ctrl+alt+1"},
    };
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fired.clear();
        // From the second row on this replaces the previous row's shortcut, with no unregister in
        // between.
        ASSERT_TRUE(hotKey.registerShortcut(c.shortcut));
        ASSERT_TRUE(press(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(fired.wait(waitMs));
    }
}

TEST_F(XcbHotKeyTest, UnregisteredCombinationNoLongerFires)
{
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    hotKey.unregisterShortcut();
    EXPECT_FALSE(hotKey.isRegistered());
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+x")));
    hotKey.unregisterShortcut(); // harmless twice
    ASSERT_TRUE(hotKey.registerShortcut(Shortcut{16, Shortcut::commandFlag | Shortcut::optionFlag}));
    // The X press went out before this one, so a total of one means that the released combination
    // stayed silent.
    pressSentinel(fired, QStringLiteral("ctrl+alt+y"));
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(XcbHotKeyTest, FiresWithNumLockAndCapsLockOn)
{
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    // X reports both locks as modifier bits and matches a key grab on the exact modifier state, so
    // a grab of plain Ctrl+Alt+X would miss these presses. The locks are tried one at a time.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(lock);
        fired.clear();
        ASSERT_TRUE(press(QString::fromLatin1(lock))); // on
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+x")));
        EXPECT_TRUE(fired.wait(waitMs));
        // The lock state lives in the server and would carry over into the next round and the next
        // test.
        ASSERT_TRUE(press(QString::fromLatin1(lock))); // off again
    }
}

TEST_F(XcbHotKeyTest, KeyHeldByAnotherProgramIsRefused)
{
    // Another client grabs Ctrl+Alt+X first, on its own connection.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so the error is asked for instead of
    // comparing with null.
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    // The list belongs to the caller and has to be freed; only its first keycode is used.
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, XK_x);
    ASSERT_NE(keycodes, nullptr);
    const xcb_keycode_t keycode = keycodes[0];
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    // No lock bits here: the same key with Num Lock or Caps Lock added is still free. The hot key
    // must therefore report a refusal even when only part of what it needs is held elsewhere.
    const auto mods = quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // xcb_request_check() waits for the server's verdict, so the grab is in force before the hot
    // key tries. A null error means success.
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    test::LogCapture capture;
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    EXPECT_FALSE(hotKey.registerShortcut(ctrlAltX));
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::Taken);
    EXPECT_EQ(capture.messages(QStringLiteral("MenuBarManager")),
              QStringList{QStringLiteral("Failed to register hot key: 10")});
    // Every menu asks again while the other program holds it: that is not written again.
    hotKey.unregisterShortcut();
    EXPECT_FALSE(hotKey.registerShortcut(ctrlAltX));
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::Taken);
    // The capture still holds the first refusal, so an unchanged list means the second one added
    // nothing.
    EXPECT_EQ(capture.messages(QStringLiteral("MenuBarManager")),
              QStringList{QStringLiteral("Failed to register hot key: 10")});

    // Whatever part of the combination we got before the refusal was given back: once the
    // other program lets go, the key is free for us again.
    xcb_ungrab_key(other, keycode, root, mods);
    // A round trip: the server has taken the ungrab before our connection asks again.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    EXPECT_TRUE(hotKey.registerShortcut(ctrlAltX));
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::None);
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+x")));
    EXPECT_TRUE(fired.wait(waitMs));
}

/// The keyboard map as another program (setxkbmap, xmodmap) rewrites it, put back at the end.
class KeyboardMap
{
public:
    // Reads the whole map as rows of m_perCode keysyms, one row for each keycode starting at
    // m_min.
    KeyboardMap()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        m_min = setup->min_keycode;
        // Both ends count: keycodes 8 to 255 give 255 - 8 + 1 = 248 rows, which fits in a uint8_t.
        m_count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, m_min, m_count), nullptr);
        // Without a reply m_saved stays empty and m_perCode 0, so valid() is false and apply()
        // sends nothing.
        if (reply) {
            m_perCode = reply->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            // Copied, because syms points into the reply that is freed below.
            m_saved.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        }
        std::free(reply);
    }
    // Runs even when an ASSERT ends the test early; the server would otherwise keep the changed
    // map.
    ~KeyboardMap()
    {
        apply(m_saved);
        xcb_disconnect(m_c);
    }
    // Ask this before moveX(): spareRow() divides by m_perCode.
    bool valid() const { return !m_saved.empty() && m_perCode > 0; }

    /// The X key: none, on its own key, or on a key that had nothing.
    void removeX() { apply(withX(std::nullopt)); }
    // If no row is empty, spareRow() returns nothing and this does the same as removeX().
    void moveX() { apply(withX(spareRow())); }
    void restore() { apply(m_saved); }

private:
    // Returns a row, not a keycode: with m_min 8, row 45 is keycode 53. Only the first column, the
    // symbol without modifiers, is compared.
    std::optional<size_t> rowOf(xcb_keysym_t sym) const
    {
        for (size_t row = 0; row * m_perCode < m_saved.size(); ++row) {
            if (m_saved[row * m_perCode] == sym)
                return row;
        }
        return std::nullopt;
    }
    std::optional<size_t> spareRow() const
    {
        // Searches from the last row down. The test comes before the decrement, so row 0 is still
        // visited and the unsigned index does not wrap inside the loop.
        for (size_t row = m_saved.size() / m_perCode; row-- > 0;) {
            bool empty = true;
            for (size_t i = 0; i < m_perCode; ++i)
                empty = empty && m_saved[row * m_perCode + i] == XCB_NO_SYMBOL;
            if (empty)
                return row;
        }
        return std::nullopt;
    }
    // Starts from m_saved and not from the map now in force, so successive changes do not add up.
    // The whole X row is lifted out and set down at the target: with 7 symbols per keycode, row 45
    // is entries 315 to 321.
    std::vector<xcb_keysym_t> withX(std::optional<size_t> to) const
    {
        std::vector<xcb_keysym_t> map = m_saved;
        const std::optional<size_t> from = rowOf(XK_x);
        std::vector<xcb_keysym_t> x(m_perCode, XCB_NO_SYMBOL);
        if (from) {
            std::copy_n(m_saved.begin() + std::ptrdiff_t(*from * m_perCode), m_perCode, x.begin());
            std::fill_n(map.begin() + std::ptrdiff_t(*from * m_perCode), m_perCode,
                        xcb_keysym_t(XCB_NO_SYMBOL));
        }
        if (to)
            std::copy(x.begin(), x.end(), map.begin() + std::ptrdiff_t(*to * m_perCode));
        return map;
    }
    void apply(const std::vector<xcb_keysym_t>& map)
    {
        if (map.empty())
            return;
        // The request reuses the range the map was read with, so map must hold m_count * m_perCode
        // symbols.
        xcb_change_keyboard_mapping(m_c, m_count, m_min, m_perCode, map.data());
        // The server handles a client's requests in order, so once this reply is here the new map
        // is in force.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t* m_c;
    xcb_keycode_t m_min = 0;
    uint8_t m_count = 0;
    uint8_t m_perCode = 0;
    std::vector<xcb_keysym_t> m_saved;
};

TEST_F(XcbHotKeyTest, ALayoutChangeGrabsTheCombinationOnItsNewKey)
{
    // Declared first and so destroyed last: the map is put back after the hot key is gone.
    KeyboardMap keyboard;
    ASSERT_TRUE(keyboard.valid());
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    QSignalSpy changed(&hotKey, &HotKey::statusChanged);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    changed.clear();

    // X moves to another key: the grab follows it.
    keyboard.moveX();
    // Waiting matters: a press sent before the hot key has handled the new map could miss the
    // grab.
    ASSERT_TRUE(changed.wait(waitMs));
    EXPECT_TRUE(hotKey.isRegistered());
    pressSentinel(fired);

    // A layout without X: nothing to grab, and it says why; X comes back: grabbed again.
    changed.clear();
    keyboard.removeX();
    ASSERT_TRUE(changed.wait(waitMs));
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::NoSuchKey);
    changed.clear();
    keyboard.restore();
    ASSERT_TRUE(changed.wait(waitMs));
    EXPECT_TRUE(hotKey.isRegistered());
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::None);
    pressSentinel(fired);

    // Unregistered, a layout change grabs nothing.
    hotKey.unregisterShortcut();
    EXPECT_EQ(hotKey.failure(), HotKey::Failure::None);
    changed.clear();
    keyboard.moveX();
    // No signal is expected, so this normally runs the full 300 ms.
    EXPECT_FALSE(changed.wait(300));
    EXPECT_FALSE(hotKey.isRegistered());
}

// A layout event that leaves the key where it was (one comes at start, for instance): the
// grab stands, with no moment in which a press would go to another window.
TEST_F(XcbHotKeyTest, ALayoutEventThatMovesNothingKeepsTheGrab)
{
    KeyboardMap keyboard;
    ASSERT_TRUE(keyboard.valid());
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    QSignalSpy changed(&hotKey, &HotKey::statusChanged);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    test::LogCapture capture;
    changed.clear();

    // The server announces a mapping change even when the symbols are the same, so there is an
    // event to ignore.
    keyboard.restore(); // the same map again
    EXPECT_FALSE(changed.wait(500));
    // A release followed by a new grab might not show in statusChanged, so the log is searched as
    // well.
    EXPECT_EQ(capture.count(QStringLiteral("grabbed again")), 0);
    EXPECT_TRUE(hotKey.isRegistered());
    pressSentinel(fired);

    // The same shortcut asked for again (a retry) is no new grab either.
    EXPECT_TRUE(hotKey.registerShortcut(ctrlAltX));
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(XcbHotKeyTest, RegisteringReplacesTheEarlierCombination)
{
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    ASSERT_TRUE(hotKey.registerShortcut(Shortcut{16, Shortcut::commandFlag | Shortcut::optionFlag})); // Y
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+x")));
    pressSentinel(fired, QStringLiteral("ctrl+alt+y"));
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(XcbHotKeyTest, RefusedCombinationsAreNotGrabbed)
{
    test::LogCapture capture;
    XcbHotKey hotKey;
    QSignalSpy fired(&hotKey, &HotKey::fired);
    // The first two have the key of ctrlAltX but only Shift or no modifier. The third has
    // commandFlag, so its key number alone is the reason for refusal.
    const Shortcut refused[] = {
        Shortcut{7, Shortcut::shiftFlag},
        Shortcut{7, 0},
        Shortcut{10, Shortcut::commandFlag},
    };
    for (const Shortcut& shortcut : refused) {
        EXPECT_FALSE(hotKey.registerShortcut(shortcut));
        EXPECT_FALSE(hotKey.isRegistered());
    }
    EXPECT_EQ(capture.count(QStringLiteral("not registered")), 3);
    ASSERT_TRUE(press(QStringLiteral("shift+x")));
    // Nothing is registered up to here, so the sentinel needs a grab of its own. Had shift+x been
    // grabbed, its signal would make the count two.
    ASSERT_TRUE(hotKey.registerShortcut(ctrlAltX));
    pressSentinel(fired);
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(XcbHotKeyTest, DestroyingReleasesTheGrab)
{
    {
        // Not unregistered by hand: leaving the inner scope has to give the key up.
        XcbHotKey first;
        ASSERT_TRUE(first.registerShortcut(ctrlAltX));
    }
    XcbHotKey second;
    EXPECT_TRUE(second.registerShortcut(ctrlAltX));
}

} // namespace
} // namespace marbletray
