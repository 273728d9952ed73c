#pragma once

#include "launch/BriskLaunchApp.h"
#include "platform/desktop/OpenFailure.h"

#include <QIcon>
#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marbletray {

class Defaults;
class DesktopApps;
class Workspace;

/// The five brisk-launch slots and the two switches of their menu row ("BriskLaunchEnabled",
/// "BriskLaunchMenuBarOnly"), kept under debug-aware keys and reloaded when debug mode flips.
/// Slots hold desktop applications (launched by desktop-file id) or web links (opened when
/// their scheme is http or https). Main thread only.
class BriskLaunchManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchManager)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool menuBarOnly READ menuBarOnly WRITE setMenuBarOnly NOTIFY menuBarOnlyChanged)

public:
    static constexpr int maxSlots = 5;
    using Slots = std::vector<std::optional<BriskLaunchApp>>;
    using FaviconCompletion = std::function<void(std::optional<QByteArray>)>;
    /// A favicon search: page address, host, completion called once on the main thread.
    using FaviconSearch = std::function<void(const QUrl&, const QString&, FaviconCompletion)>;

    static constexpr const char* baseUserDefaultsKey = "BriskLaunchApps";
    static constexpr const char* baseIsEnabledKey = "BriskLaunchEnabled";
    static constexpr const char* baseMenuBarOnlyKey = "BriskLaunchMenuBarOnly";
    /// Slot favicon searches running at once.
    static constexpr int maxFaviconSearches = 2;

    /// The shared instance, made on first use on the shared settings document, with GIO's
    /// desktop applications and the desktop workspace until others are set.
    static BriskLaunchManager& shared();
    /// Drops the shared instance so that the next `shared()` starts afresh; for tests, which
    /// call it before the shared settings document they started it on goes.
    static void resetForTesting();

    /// Reads the switches (plain keys) and the slots; writes nothing, posts nothing.
    explicit BriskLaunchManager(Defaults& defaults, QObject* parent = nullptr);
    ~BriskLaunchManager() override;

    /// Where web slots are opened; not owned, must outlive the manager. Null restores the
    /// manager's own desktop workspace.
    void setWorkspace(Workspace* workspace);
    /// Where applications are found and started; not owned. Null restores GIO's.
    void setDesktopApps(DesktopApps* desktopApps);
    /// Replaces the favicon search (the link store's by default).
    void setFaviconSearch(FaviconSearch search);
    /// Where applications are found and started.
    DesktopApps& desktopApps() const;

    // ---- Published values ----------------------------------------------------------------

    /// Always `maxSlots` entries, slot 0 leftmost.
    const Slots& apps() const { return m_apps; }
    /// Replaces the slots (padded with empty slots or cut to `maxSlots`). Does not save.
    void setApps(Slots apps);
    bool isEnabled() const { return m_isEnabled; }
    /// Stores the switch and posts, also when it does not change.
    void setIsEnabled(bool enabled);
    bool menuBarOnly() const { return m_menuBarOnly; }
    void setMenuBarOnly(bool menuBarOnly);

    // ---- Persistence ---------------------------------------------------------------------

    /// Stores the slots, then posts `briskLaunchChanged` and `syncableSettingsChanged`.
    void save();
    /// Replaces the slots from the settings; an unreadable slot is read as empty.
    void load();

    /// The stored form of a slot list: a JSON array, null for an empty slot.
    static QByteArray encodeSlots(const Slots& apps);
    /// Reads a stored slot list slot by slot: none when the bytes are not a JSON array; an
    /// element that is not a readable slot becomes an empty slot. Pads and cuts to `maxSlots`.
    static std::optional<Slots> decodeSlots(const QByteArray& bytes, int* unreadableSlots = nullptr);

    // ---- Slot operations -----------------------------------------------------------------

    /// Puts the application whose desktop entry is `url` (a "*.desktop" file inside an XDG
    /// application folder, known there by its id) into slot `index`. Anything else is refused.
    void setApp(int index, const QUrl& url);
    /// Puts a web link into slot `index`; an address without "://" gains "https://". Starts a
    /// favicon search unless a favicon is given or bypassed.
    void setWebLink(int index, const QString& name, const QString& urlString,
                    const std::optional<QByteArray>& faviconData = std::nullopt,
                    const std::optional<QString>& glyph = std::nullopt,
                    const std::optional<QString>& bgColorKey = std::nullopt, bool bypassFavicon = false);
    /// The record `setWebLink` would store (with a fresh id); none when it would store nothing.
    static std::optional<BriskLaunchApp> webLinkRecord(const QString& name, const QString& urlString,
                                                       const std::optional<QByteArray>& faviconData,
                                                       const std::optional<QString>& glyph,
                                                       const std::optional<QString>& bgColorKey,
                                                       bool bypassFavicon);
    void removeApp(int index);
    /// Swaps two slots.
    void moveApp(int from, int to);
    /// How a slot that could not start says so: on the main thread, once.
    using LaunchFailed = std::function<void(const OpenFailure& failure)>;
    /// Starts the slot's application by its id, or opens its http(s) address. When it cannot
    /// (an entry that is gone, the desktop's error, an address that is not http or https or
    /// that nothing opens), `failed` runs once on the main thread, from the event loop.
    void launchApp(int index, LaunchFailed failed = {});
    /// The filled slots in slot order.
    std::vector<BriskLaunchApp> configuredApps() const;
    /// Whether the local application folders hold a launchable entry under `id`.
    bool knowsApplication(const QString& id) const;
    /// The icon of an application slot's entry (a generic application icon when unknown).
    QIcon appIcon(const BriskLaunchApp& app) const;
    /// Searches the favicon of the web slot at `index` in the background; the result goes to
    /// the record that asked, wherever it is by then, and is dropped if that record is gone.
    void fetchFavicon(int index);

    /// "https://" in front of an address that does not start with a scheme and "://";
    /// surrounding white space removed.
    static QString normalizedAddress(const QString& urlString);

Q_SIGNALS:
    void appsChanged();
    void isEnabledChanged(bool isEnabled);
    void menuBarOnlyChanged(bool menuBarOnly);

private:
    struct FaviconRequest
    {
        QUuid id;
        QUrl url;
        QString host;
    };

    QString userDefaultsKey() const;
    QString isEnabledKey() const;
    QString menuBarOnlyKey() const;
    void reloadForDebugMode();
    void startQueuedFaviconSearches();
    void applyFavicon(const QUuid& id, const QByteArray& bytes);
    Workspace& workspace();

    Defaults& m_defaults;
    Slots m_apps;
    bool m_isEnabled = true;
    bool m_menuBarOnly = false;

    std::unique_ptr<Workspace> m_ownWorkspace;
    Workspace* m_workspace = nullptr;
    std::unique_ptr<DesktopApps> m_ownDesktopApps;
    DesktopApps* m_desktopApps = nullptr;
    FaviconSearch m_faviconSearch;
    std::deque<FaviconRequest> m_faviconQueue;
    int m_faviconSearchesRunning = 0;
};

} // namespace marbletray
