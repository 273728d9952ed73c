#pragma once

#include "platform/desktop/OpenFailure.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace marbletray {

/// One desktop application as its entry describes it.
struct DesktopAppEntry
{
    /// The desktop-file id: the entry's path below an application folder, '/' written '-'.
    QString id;
    /// The entry's `Name=`, localised.
    QString name;
    /// The entry's `Icon=`: a theme icon name or an absolute file path; empty when none.
    QString iconName;
    /// The file the id resolves to.
    QString filePath;
};

/// The desktop's applications: entries found by their desktop-file id in the XDG
/// application folders (`$XDG_DATA_HOME/applications`, then each of `$XDG_DATA_DIRS`), and
/// nowhere else. Launching runs the entry's `Exec=` line as an argument list, never a shell.
class DesktopApps
{
public:
    virtual ~DesktopApps() = default;

    /// The launchable application the folders hold under `id`, the first folder winning;
    /// none for an unknown id, an id that is not a plain "*.desktop" name, or an entry that
    /// is not a launchable application (wrong type, missing `TryExec=` program, hidden).
    virtual std::optional<DesktopAppEntry> find(const QString& id) const = 0;

    /// The id under which the application folders hold the entry file at `path`; none when
    /// the file is not a "*.desktop" file inside one of them.
    virtual std::optional<QString> idForFile(const QString& path) const = 0;

    /// Every application the desktop's own menus would list: launchable entries of the
    /// application folders without `NoDisplay=true`, `Hidden=true` or another desktop's
    /// `OnlyShowIn=`, one per id (the first folder winning), in no particular order. Reads
    /// the folders: call it off the main thread; safe from any thread.
    virtual std::vector<DesktopAppEntry> applications() const = 0;

    /// How a start ends: no failure when the application started, else why it did not (an
    /// entry that is not there, or not launchable, is `Gone`).
    using Launched = std::function<void(const std::optional<OpenFailure>& failure)>;

    /// Starts the application `id` with no files or addresses and returns at once. Logs the
    /// outcome; `completion` (when given) runs once on the main thread with it.
    virtual void launch(const QString& id, Launched completion = {}) = 0;

    /// Starts the desktop's default application for files of `mimeType` ("text/calendar")
    /// with no files, and returns at once; logs the outcome, or that there is none (then
    /// `NoApplication`). `completion` as for `launch`.
    virtual void launchDefaultFor(const QString& mimeType, Launched completion = {}) = 0;
    /// The icon an entry's `Icon=` names: an absolute path is read as a file, anything else
    /// comes from the icon theme; the theme's generic application icon when that gives nothing.
    static QIcon iconFor(const QString& iconName);
};

/// The desktop implementation on GIO's desktop-entry support (`GDesktopAppInfo`), which reads
/// the entry and expands its field codes as the desktop-entry rules say.
class GioDesktopApps final : public DesktopApps
{
public:
    std::optional<DesktopAppEntry> find(const QString& id) const override;
    std::optional<QString> idForFile(const QString& path) const override;
    std::vector<DesktopAppEntry> applications() const override;
    void launch(const QString& id, Launched completion = {}) override;
    void launchDefaultFor(const QString& mimeType, Launched completion = {}) override;
    /// The application folders in the order GIO searches them.
    static QStringList applicationFolders();
};

} // namespace marbletray
