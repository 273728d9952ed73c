#include "platform/desktop/DesktopApps.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Utf8Text.h"
#include "platform/desktop/GLibPointers.h"
#include "platform/desktop/GioFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace marbletray {
namespace {

const Log desktopAppsLog("BriskLaunch");

const QLatin1String desktopSuffix(".desktop");

/// A desktop-file id is a file name: anything that could step out of a folder is refused
/// before GIO sees it.
bool isPlainId(const QString& id)
{
    return id.size() > desktopSuffix.size() && id.endsWith(desktopSuffix) && !id.contains(QLatin1Char('/')) &&
           !id.contains(QChar(0)) && !id.startsWith(QLatin1Char('.'));
}

/// The launchable entry GIO holds under `id`, or null.
GDesktopAppInfo* lookUp(const QString& id)
{
    if (!isPlainId(id))
        return nullptr;
    GDesktopAppInfo* info = g_desktop_app_info_new(id.toUtf8().constData());
    if (info && g_desktop_app_info_get_is_hidden(info)) {
        g_object_unref(info);
        return nullptr;
    }
    return info;
}

QString utf8(const char* text)
{
    return text ? Utf8Text::decode(text) : QString();
}

} // namespace

QIcon DesktopApps::iconFor(const QString& iconName)
{
    QIcon icon;
    if (QDir::isAbsolutePath(iconName)) {
        if (QFileInfo(iconName).isFile())
            icon = QIcon(iconName);
    } else if (!iconName.isEmpty()) {
        icon = QIcon::fromTheme(iconName);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

QStringList GioDesktopApps::applicationFolders()
{
    // GLib's own view of the XDG folders, which is the one GIO searches.
    QStringList folders;
    folders << QDir(utf8(g_get_user_data_dir())).filePath(QStringLiteral("applications"));
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
        folders << QDir(utf8(*dir)).filePath(QStringLiteral("applications"));
    folders.removeDuplicates();
    return folders;
}

namespace {

DesktopAppEntry entryOf(GDesktopAppInfo* info, const QString& id)
{
    DesktopAppEntry entry;
    entry.id = id;
    entry.name = utf8(g_app_info_get_name(G_APP_INFO(info)));
    char* icon = g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_ICON);
    entry.iconName = utf8(icon).trimmed();
    g_free(icon);
    entry.filePath = utf8(g_desktop_app_info_get_filename(info));
    return entry;
}

} // namespace

std::optional<DesktopAppEntry> GioDesktopApps::find(const QString& id) const
{
    GObjectPtr<GDesktopAppInfo> info(lookUp(id));
    if (!info)
        return std::nullopt;
    return entryOf(info.p, id);
}

std::vector<DesktopAppEntry> GioDesktopApps::applications() const
{
    std::vector<DesktopAppEntry> entries;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        // The menus' own rule: NoDisplay, Hidden, OnlyShowIn and NotShowIn.
        if (!G_IS_DESKTOP_APP_INFO(info) || !g_app_info_should_show(info) ||
            g_desktop_app_info_get_is_hidden(G_DESKTOP_APP_INFO(info)))
            continue;
        const QString id = utf8(g_app_info_get_id(info));
        // Only what a slot can later find and start by its id.
        if (!isPlainId(id))
            continue;
        entries.push_back(entryOf(G_DESKTOP_APP_INFO(info), id));
    }
    g_list_free_full(all, g_object_unref);
    return entries;
}

std::optional<QString> GioDesktopApps::idForFile(const QString& path) const
{
    const QFileInfo file(path);
    if (file.suffix() != QLatin1String("desktop") || !file.isFile())
        return std::nullopt;
    const QString canonical = file.canonicalFilePath();
    for (const QString& folder : applicationFolders()) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
            continue;
        // Entries in subfolders are known by their relative path with '-' for '/'.
        QString id = canonical.mid(root.size() + 1);
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (isPlainId(id))
            return id;
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

/// Starts `app` (may be null: `missing` says why there is none) on this worker thread, logs
/// the outcome under `what`, and hands it to `done` on the main thread while the application
/// object lives.
void startOnWorker(GAppInfo* app, OpenFailure::Cause missingCause, const QString& missing,
                   const QString& what, const QPointer<QCoreApplication>& owner,
                   const std::shared_ptr<DesktopApps::Launched>& done)
{
    std::optional<OpenFailure> failure;
    if (app == nullptr) {
        failure = OpenFailure{missingCause, {}, {}, missing};
    } else {
        GErrorPtr error;
        if (!g_app_info_launch(app, nullptr, nullptr, &error.p))
            failure = OpenFailure{
                gioFailureCause(error.p, app), {}, utf8(g_app_info_get_name(app)), error.message()};
    }
    if (!failure)
        desktopAppsLog.info("launch %{public}s OK", what);
    else
        desktopAppsLog.error("launch %{public}s : %{public}s", what, failure->reason);
    if (!*done || !owner)
        return;
    QMetaObject::invokeMethod(
        owner.data(), [done, failure] { (*done)(failure); }, Qt::QueuedConnection);
}

} // namespace

void GioDesktopApps::launch(const QString& id, Launched completion)
{
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    auto done = std::make_shared<Launched>(std::move(completion));
    // A start can wait on D-Bus (activatable entries, the launch notice): keep it off the
    // main thread.
    Dispatch::backgroundPool().start([id, app, done] {
        GObjectPtr<GDesktopAppInfo> info(lookUp(id));
        startOnWorker(info ? G_APP_INFO(info.p) : nullptr, OpenFailure::Cause::Gone,
                      QStringLiteral("no application %1 in the application folders").arg(id), id, app, done);
    });
}

void GioDesktopApps::launchDefaultFor(const QString& mimeType, Launched completion)
{
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    auto done = std::make_shared<Launched>(std::move(completion));
    // Reading the MIME associations and starting the handler touch the disk and D-Bus.
    Dispatch::backgroundPool().start([mimeType, app, done] {
        GObjectPtr<GAppInfo> info(g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE));
        startOnWorker(info.p, OpenFailure::Cause::NoApplication,
                      QStringLiteral("no default application for %1").arg(mimeType),
                      QStringLiteral("default for %1").arg(mimeType), app, done);
    });
}

} // namespace marbletray
