#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace marbletray {

/// The XDG autostart entry that has the session start a program at login: a desktop entry
/// of a given name in `$XDG_CONFIG_HOME/autostart`, which hides one of the same name in the
/// system folders (`$XDG_CONFIG_DIRS/*/autostart`). Reads the disk at every call; keeps
/// nothing.
class Autostart final
{
public:
    struct Result
    {
        bool ok = true;
        /// What failed, with the path and the system's reason.
        QString error;
    };

    /// `fileName` is the entry's file name ("marbletray.desktop"); `name` and `icon` go into
    /// the entries written.
    Autostart(QString fileName, QString name, QString icon);

    /// The user's entry: `$XDG_CONFIG_HOME/autostart/<fileName>` (`~/.config` when unset).
    QString userEntryPath() const;
    /// Whether a system folder holds an entry of that name.
    bool hasSystemEntry() const;
    /// The user's entry is a readable file, not `Hidden=true` and not
    /// `X-GNOME-Autostart-enabled=false`.
    bool isEnabled() const;

    /// Writes the user's entry (atomically, folder created) to run `command`.
    Result writeEntry(const QStringList& command) const;
    /// Writes a user's entry with `Hidden=true`, which turns a system entry off.
    Result writeHidden() const;
    /// Removes the user's entry; an entry already missing is a success.
    Result removeEntry() const;

    /// The one program the user's entry runs, when its `Exec` line is as `writeEntry`
    /// writes it (one argument, quoted this class's way); none otherwise, and none for an
    /// entry that is missing or unreadable.
    std::optional<QString> entryProgram() const;
    /// Writes the user's entry again with its `Exec` line running `command`, every other
    /// line as it was. Fails when the entry has no single `Exec` line of our form.
    Result replaceExec(const QStringList& command) const;

    /// `entryProgram` of an entry's contents.
    static std::optional<QString> programOf(const QByteArray& entry);
    /// An entry's contents with its `Exec` line of our form running `command`; none when
    /// it has no such line.
    static std::optional<QByteArray> withExec(const QByteArray& entry, const QStringList& command);

    /// The `Exec=` value that runs `command`: each argument quoted as the Desktop Entry
    /// rules ask (reserved characters in double quotes, `"` `` ` `` `$` `\` escaped), `%`
    /// written `%%`, then escaped as a key-file string.
    static QString execValue(const QStringList& command);

private:
    Result write(const QByteArray& contents) const;
    /// The user's entry as it is on disk; none when missing, unreadable or too large.
    std::optional<QByteArray> readEntry() const;

    QString m_fileName;
    QString m_name;
    QString m_icon;
};

} // namespace marbletray
