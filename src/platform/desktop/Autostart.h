#pragma once

#include <QString>
#include <QStringList>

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

    /// The `Exec=` value that runs `command`: each argument quoted as the Desktop Entry
    /// rules ask (reserved characters in double quotes, `"` `` ` `` `$` `\` escaped), `%`
    /// written `%%`, then escaped as a key-file string.
    static QString execValue(const QStringList& command);

private:
    Result write(const QByteArray& contents) const;

    QString m_fileName;
    QString m_name;
    QString m_icon;
};

} // namespace marbletray
