#pragma once

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <optional>

namespace marbletray {

/// A global shortcut in its stored (and exported) form: the original platform's virtual
/// key code and modifier-flag bits. Command ↔ Ctrl, Option ↔ Alt, Control ↔ Super (Meta),
/// Shift ↔ Shift.
struct Shortcut
{
    static constexpr quint32 commandFlag = 0x100000;
    static constexpr quint32 optionFlag = 0x80000;
    static constexpr quint32 controlFlag = 0x40000;
    static constexpr quint32 shiftFlag = 0x20000;
    static constexpr qint64 defaultKeyCode = 7; // X
    static constexpr qint64 defaultModifiers = commandFlag | optionFlag;

    qint64 keyCode = defaultKeyCode;
    qint64 modifiers = defaultModifiers;

    bool operator==(const Shortcut&) const = default;
};

namespace KeyCodes {

/// Reads the stored settings: an absent key means its default (X, Command+Option); stored
/// values are taken as they are (a key code 0 is the A key; modifiers 0 are no modifier,
/// which `isAcceptable` refuses).
Shortcut fromSettings(std::optional<qint64> keyCode, std::optional<qint64> modifiers);

/// Whether the shortcut may be registered: it needs Command, Option or Control (Ctrl, Alt
/// or Super here) and a key the table knows.
bool isAcceptable(const Shortcut& shortcut);

/// The Qt key of a stored key code; none for codes outside the table.
std::optional<Qt::Key> qtKey(qint64 keyCode);
/// The stored key code of a Qt key; none for keys outside the table.
std::optional<qint64> keyCode(Qt::Key key);

/// Qt modifiers of stored modifier bits (other bits dropped).
Qt::KeyboardModifiers qtModifiers(qint64 modifiers);
/// Stored modifier bits of Qt modifiers.
qint64 modifierFlags(Qt::KeyboardModifiers modifiers);

/// The name shown for a stored key code ("A", "↩", "Space", "F5", "←"…); "?" for codes
/// without a name.
QString keyName(qint64 keyCode);

/// The one readable form of a shortcut in the application: the modifiers as this desktop
/// names them (Ctrl, Alt, Super, Shift in this order), then `keyName`; e.g. "Ctrl+Alt+X".
QString displayText(const Shortcut& shortcut);

} // namespace KeyCodes
} // namespace marbletray
