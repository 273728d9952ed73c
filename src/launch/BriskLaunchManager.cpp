/*
 * Keeps a fixed-length list of launch slots, stores it in the settings and starts what a slot
 * holds. Each slot operation checks the index, changes the list in memory, emits appsChanged and
 * then calls save(), which writes the whole list and tells the rest of the program through
 * AppEvents. Loading goes the other way and stores nothing. Web links without an icon enter a
 * favicon queue; the results come back through the event loop and are matched by record id, not by
 * slot number. The settings keys depend on debug mode, so a switch of mode reads everything again.
 */
#include "launch/BriskLaunchManager.h"

#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/desktop/Workspace.h"
#include "platform/settings/Defaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace marbletray {
namespace {

const Log briskLaunchManagerLog("BriskLaunch");

// Made on first use and kept for the life of the process, like the other services.
BriskLaunchManager*& sharedBriskLaunchManager()
{
    // Returned by reference, so shared() can fill the pointer and resetForTesting() can clear it.
    static BriskLaunchManager* instance = nullptr;
    return instance;
}

// Must be asked before an index is cast to size_t: a negative one would wrap to a huge value.
bool isValidIndex(int index)
{
    return index >= 0 && index < BriskLaunchManager::maxSlots;
}

/// Web slots open and fetch over http and https only.
bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

BriskLaunchManager& BriskLaunchManager::shared()
{
    BriskLaunchManager*& instance = sharedBriskLaunchManager();
    if (!instance)
        instance = new BriskLaunchManager(Defaults::instance());
    return *instance;
}

// References obtained from shared() earlier dangle after this; the next shared() builds a new
// manager that reads the settings again.
void BriskLaunchManager::resetForTesting()
{
    delete sharedBriskLaunchManager();
    sharedBriskLaunchManager() = nullptr;
}

BriskLaunchManager::BriskLaunchManager(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_apps(maxSlots)
    , m_ownWorkspace(std::make_unique<DesktopWorkspace>())
    , m_ownDesktopApps(std::make_unique<GioDesktopApps>())
    , m_faviconSearch(&LinkStore::fetchBestIcon)
{
    // Debug mode is off at every launch: the plain keys are the current ones.
    m_isEnabled = m_defaults.boolValue(QLatin1String(baseIsEnabledKey)).value_or(true);
    // The members are set directly and not through the setters, so starting up writes nothing back
    // and announces nothing through AppEvents.
    m_menuBarOnly = m_defaults.boolValue(QLatin1String(baseMenuBarOnlyKey)).value_or(false);
    load();
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this,
            &BriskLaunchManager::reloadForDebugMode);
}

BriskLaunchManager::~BriskLaunchManager() = default;

// The pointer is not owned and must stay valid while it is set; null brings back the manager's own
// workspace. setDesktopApps works the same way.
void BriskLaunchManager::setWorkspace(Workspace* workspace)
{
    m_workspace = workspace;
}

void BriskLaunchManager::setDesktopApps(DesktopApps* desktopApps)
{
    m_desktopApps = desktopApps;
}

void BriskLaunchManager::setFaviconSearch(FaviconSearch search)
{
    m_faviconSearch = std::move(search);
}

Workspace& BriskLaunchManager::workspace()
{
    return m_workspace ? *m_workspace : *m_ownWorkspace;
}

DesktopApps& BriskLaunchManager::desktopApps() const
{
    return m_desktopApps ? *m_desktopApps : *m_ownDesktopApps;
}

bool BriskLaunchManager::knowsApplication(const QString& id) const
{
    return desktopApps().find(id).has_value();
}

// The key is asked for at each call and not cached, so reads and writes follow the current debug
// mode.
QString BriskLaunchManager::userDefaultsKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseUserDefaultsKey));
}

QString BriskLaunchManager::isEnabledKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseIsEnabledKey));
}

QString BriskLaunchManager::menuBarOnlyKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseMenuBarOnlyKey));
}

// Replaces the list in memory only. Nothing reaches the settings until save() runs, which is why
// load() can use this.
void BriskLaunchManager::setApps(Slots apps)
{
    // The slot operations index by slot number: the list keeps its length whatever comes in.
    apps.resize(maxSlots);
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
}

// The value is stored and the first two signals go out on each call, but syncableSettingsChanged
// needs a real change. The member is set before the signals, so a handler that asks back sees the
// new value. setMenuBarOnly follows the same order.
void BriskLaunchManager::setIsEnabled(bool enabled)
{
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    m_defaults.setValue(isEnabledKey(), enabled);
    Q_EMIT isEnabledChanged(enabled);
    Q_EMIT AppEvents::instance().briskLaunchChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void BriskLaunchManager::setMenuBarOnly(bool menuBarOnly)
{
    const bool changed = m_menuBarOnly != menuBarOnly;
    m_menuBarOnly = menuBarOnly;
    m_defaults.setValue(menuBarOnlyKey(), menuBarOnly);
    Q_EMIT menuBarOnlyChanged(menuBarOnly);
    Q_EMIT AppEvents::instance().briskLaunchChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

// Empty slots are written as null so that positions survive: a list with only slot 1 filled starts
// with null, then the object, then nulls up to the full length.
QByteArray BriskLaunchManager::encodeSlots(const Slots& apps)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::optional<BriskLaunchApp>& app : apps)
        array.push_back(app ? app->toJson() : nlohmann::ordered_json());
    return LinkCoding::dump(array, LinkCoding::userDefaultsEncoder());
}

// Gives none only when the bytes are not a JSON array; otherwise the list has exactly maxSlots
// entries. An array of two elements fills slots 0 and 1 and leaves the rest empty.
// `unreadableSlots` counts elements that are neither null nor a readable record, and is zeroed
// first so that it is defined on failure too.
std::optional<BriskLaunchManager::Slots> BriskLaunchManager::decodeSlots(const QByteArray& bytes,
                                                                         int* unreadableSlots)
{
    if (unreadableSlots)
        *unreadableSlots = 0;
    const std::optional<nlohmann::ordered_json> document = LinkCoding::parseJson(bytes);
    if (!document || !document->is_array())
        return std::nullopt;
    Slots apps;
    for (const nlohmann::ordered_json& element : *document) {
        // Elements past the last slot are neither read nor counted as unreadable.
        if (apps.size() == static_cast<size_t>(maxSlots))
            break;
        if (element.is_null()) {
            apps.emplace_back();
            continue;
        }
        // One unreadable slot costs that slot only.
        std::optional<BriskLaunchApp> app = BriskLaunchApp::fromJson(element);
        if (!app && unreadableSlots)
            ++*unreadableSlots;
        apps.push_back(std::move(app));
    }
    apps.resize(maxSlots);
    return apps;
}

void BriskLaunchManager::save()
{
    const QByteArray encoded = encodeSlots(m_apps);
    // Nothing stored reads as five empty slots: storing those is no change either.
    const bool changed =
        m_defaults.dataValue(userDefaultsKey()).value_or(encodeSlots(Slots(maxSlots))) != encoded;
    // The comparison has to come before this write, or it would find the new bytes and never see a
    // change. Stored bytes with an unreadable slot differ from the new encoding, so writing that
    // slot as empty counts as a change.
    m_defaults.setValue(userDefaultsKey(), encoded);
    Q_EMIT AppEvents::instance().briskLaunchChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

// Missing settings and bytes that are not an array both give empty slots. Nothing is written back,
// so the stored bytes of an unreadable slot stay in the settings until the next save().
void BriskLaunchManager::load()
{
    const std::optional<QByteArray> bytes = m_defaults.dataValue(userDefaultsKey());
    std::optional<Slots> apps;
    int unreadable = 0;
    if (bytes)
        apps = decodeSlots(*bytes, &unreadable);
    if (unreadable > 0)
        briskLaunchManagerLog.notice("BriskLaunch: %ld unreadable slot(s) read as empty", unreadable);
    setApps(apps ? std::move(*apps) : Slots(maxSlots));
}

// Runs when debug mode changes, and needs DebugModeManager to hand out the new mode's keys by
// then. The setters write back what was just read, so a key that was absent becomes stored with
// its default. load() raises only appsChanged, hence the closing briskLaunchChanged.
void BriskLaunchManager::reloadForDebugMode()
{
    setIsEnabled(m_defaults.boolValue(isEnabledKey()).value_or(true));
    setMenuBarOnly(m_defaults.boolValue(menuBarOnlyKey()).value_or(false));
    load();
    Q_EMIT AppEvents::instance().briskLaunchChanged();
}

// ---- Slot operations ----------------------------------------------------------------------

void BriskLaunchManager::setApp(int index, const QUrl& url)
{
    if (!isValidIndex(index) || !url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    const QFileInfo file(path);
    // The comparison is exact, so "x.Desktop" is refused. For "org.example.App.desktop" the suffix
    // is just the part after the last dot.
    if (file.suffix() != QLatin1String("desktop"))
        return;
    // Only an entry the application folders know by its id can be launched later.
    const std::optional<QString> id = desktopApps().idForFile(path);
    const std::optional<DesktopAppEntry> entry = id ? desktopApps().find(*id) : std::nullopt;
    if (!entry) {
        briskLaunchManagerLog.info(
            "BriskLaunch slot %ld: %{public}s is not an application of the application folders", index,
            file.fileName());
        return;
    }
    BriskLaunchApp app;
    // An entry without a name is shown by its file name less the last suffix:
    // "org.example.App.desktop" gives "org.example.App".
    app.name = entry->name.isEmpty() ? file.completeBaseName() : entry->name;
    app.path = path;
    app.bundleIdentifier = entry->id;
    // The new record carries a fresh id, so a favicon still being fetched for the slot's former
    // link cannot land on it.
    m_apps[static_cast<size_t>(index)] = std::move(app);
    Q_EMIT appsChanged();
    save();
    briskLaunchManagerLog.info("BriskLaunch slot %ld set to %s", index,
                               m_apps[static_cast<size_t>(index)]->name);
}

QString BriskLaunchManager::normalizedAddress(const QString& urlString)
{
    // Only a scheme at the very start counts: "://" inside a query or path is data.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString address = urlString.trimmed();
    if (address.isEmpty() || scheme.match(address).hasMatch())
        return address;
    return QLatin1String("https://") + address;
}

// Builds a record without touching the slots; a blank address gives none. A blank glyph is left
// absent so that the label falls back to the name. With `bypassFavicon` the given icon bytes are
// dropped, and without it the flag stays absent instead of being stored as false.
std::optional<BriskLaunchApp> BriskLaunchManager::webLinkRecord(const QString& name, const QString& urlString,
                                                                const std::optional<QByteArray>& faviconData,
                                                                const std::optional<QString>& glyph,
                                                                const std::optional<QString>& bgColorKey,
                                                                bool bypassFavicon)
{
    const QString address = normalizedAddress(urlString);
    if (address.isEmpty())
        return std::nullopt;

    QString displayName = name.trimmed();
    if (displayName.isEmpty()) {
        const QUrl url(address);
        displayName = url.isValid() && !url.host().isEmpty() ? url.host() : address;
    }

    BriskLaunchApp app;
    app.name = displayName;
    app.urlString = address;
    if (glyph && !glyph->trimmed().isEmpty())
        app.glyph = glyph->trimmed();
    app.bgColorKey = bgColorKey;
    if (bypassFavicon)
        app.bypassFavicon = true;
    else
        app.faviconData = faviconData;
    return app;
}

void BriskLaunchManager::setWebLink(int index, const QString& name, const QString& urlString,
                                    const std::optional<QByteArray>& faviconData,
                                    const std::optional<QString>& glyph,
                                    const std::optional<QString>& bgColorKey, bool bypassFavicon)
{
    if (!isValidIndex(index))
        return;
    std::optional<BriskLaunchApp> app =
        webLinkRecord(name, urlString, faviconData, glyph, bgColorKey, bypassFavicon);
    if (!app)
        return;
    // Copied for the log line below, since the record itself is moved into the slot next.
    const QString displayName = app->name;
    m_apps[static_cast<size_t>(index)] = std::move(*app);
    Q_EMIT appsChanged();
    save();

    // Comes after the slot is filled, because fetchFavicon takes the address and the record id
    // from the slot.
    if (!bypassFavicon && !faviconData)
        fetchFavicon(index);
    briskLaunchManagerLog.info("BriskLaunch slot %ld set to web link %s", index, displayName);
}

void BriskLaunchManager::removeApp(int index)
{
    if (!isValidIndex(index))
        return;
    m_apps[static_cast<size_t>(index)].reset();
    Q_EMIT appsChanged();
    save();
}

void BriskLaunchManager::moveApp(int from, int to)
{
    if (!isValidIndex(from) || !isValidIndex(to) || from == to)
        return;
    // A swap, so a move onto a filled slot loses nothing: moving 0 to 2 in A, B, C gives C, B, A.
    // With an empty target the source slot ends up empty.
    std::swap(m_apps[static_cast<size_t>(from)], m_apps[static_cast<size_t>(to)]);
    Q_EMIT appsChanged();
    save();
}

// Starts a slot's content. An invalid or empty slot returns without calling `failed`; a refused
// address or a missing id is reported through it.
void BriskLaunchManager::launchApp(int index, LaunchFailed failed)
{
    if (!isValidIndex(index) || !m_apps[static_cast<size_t>(index)])
        return;
    const BriskLaunchApp& app = *m_apps[static_cast<size_t>(index)];
    // Said from the event loop, as the desktop's own failures are.
    auto refuse = [this, &failed](OpenFailure failure) {
        // `failed` is captured by reference and moved out here, so refuse works once and `failed`
        // must not be used afterwards; both callers return right after it.
        if (failed)
            Dispatch::later(this, [failed = std::move(failed), failure] { failed(failure); });
    };
    if (app.isWeb()) {
        const std::optional<QUrl> url = app.launchURL();
        // launchURL gives none for an address that does not parse; the scheme in the log line is
        // then empty.
        if (!url || !isWebScheme(*url)) {
            const QString scheme = url ? url->scheme() : QString();
            briskLaunchManagerLog.error(
                "BriskLaunch slot %ld: only http and https addresses are opened (%{public}s: refused)", index,
                scheme);
            refuse(OpenFailure{OpenFailure::Cause::Refused,
                               url.value_or(QUrl()),
                               {},
                               QStringLiteral("only http and https addresses are opened")});
            return;
        }
        workspace().openAsyncReporting(*url, std::move(failed));
        return;
    }
    // An application starts from its own entry, found again by id: never by opening the
    // entry file, which a file handler could run or show as text.
    if (!app.bundleIdentifier || app.bundleIdentifier->isEmpty()) {
        briskLaunchManagerLog.error("BriskLaunch slot %ld: no desktop-file id to launch", index);
        refuse(OpenFailure{OpenFailure::Cause::Gone, {}, {}, QStringLiteral("no desktop-file id to launch")});
        return;
    }
    // Without a callback the plain launch is used, since the wrapper below would call an empty
    // `failed` when a failure came in.
    if (!failed) {
        desktopApps().launch(*app.bundleIdentifier);
        return;
    }
    // The launcher's callback takes an optional failure; a call without one is swallowed, so
    // `failed` hears of failures and not of success.
    desktopApps().launch(*app.bundleIdentifier,
                         [failed = std::move(failed)](const std::optional<OpenFailure>& failure) {
                             if (failure)
                                 failed(*failure);
                         });
}

// Gives copies in slot order with the gaps closed: empty, A, empty, B becomes A, B. A position in
// the result is therefore no slot number.
std::vector<BriskLaunchApp> BriskLaunchManager::configuredApps() const
{
    std::vector<BriskLaunchApp> result;
    for (const std::optional<BriskLaunchApp>& app : m_apps) {
        if (app)
            result.push_back(*app);
    }
    return result;
}

QIcon BriskLaunchManager::appIcon(const BriskLaunchApp& app) const
{
    std::optional<DesktopAppEntry> entry;
    if (app.bundleIdentifier)
        entry = desktopApps().find(*app.bundleIdentifier);
    // A web link without an id and an application no longer found both ask for the icon of an
    // empty name.
    return DesktopApps::iconFor(entry ? entry->iconName : QString());
}

void BriskLaunchManager::fetchFavicon(int index)
{
    if (!isValidIndex(index) || !m_apps[static_cast<size_t>(index)])
        return;
    const BriskLaunchApp& app = *m_apps[static_cast<size_t>(index)];
    if (!app.isWeb())
        return;
    const QUrl url(*app.urlString);
    // Icons are fetched over http and https only.
    if (!url.isValid() || url.host().isEmpty() || !isWebScheme(url))
        return;
    // The request holds the record's id and not the slot number, because slots can be moved or
    // refilled while it waits.
    m_faviconQueue.push_back(FaviconRequest{app.id, url, url.host()});
    startQueuedFaviconSearches();
}

void BriskLaunchManager::startQueuedFaviconSearches()
{
    // At most `maxFaviconSearches` run at once; the rest wait their turn here, on the main
    // thread, without holding a worker.
    while (m_faviconSearchesRunning < maxFaviconSearches && !m_faviconQueue.empty()) {
        // Copied, since pop_front destroys the element that front() refers to.
        const FaviconRequest request = m_faviconQueue.front();
        m_faviconQueue.pop_front();
        // Counted before the search starts, as the loop condition depends on it. Each search must
        // call back exactly once: without a call its place is never given back, and a second call
        // would lower the count too far.
        ++m_faviconSearchesRunning;
        QPointer<BriskLaunchManager> self(this);
        const QUuid id = request.id;
        m_faviconSearch(request.url, request.host, [self, id](std::optional<QByteArray> bytes) {
            if (!self)
                return;
            // The queued call brings the result to the manager's own thread, where the counter,
            // the queue and the slots are used. It is queued even if a search answers at once, so
            // startQueuedFaviconSearches is not entered again from inside its own loop.
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, bytes = std::move(bytes)] {
                    if (!self)
                        return;
                    // The place is given back whether or not an icon was found, and before the
                    // queue is looked at again, so the next waiting request can take it.
                    --self->m_faviconSearchesRunning;
                    if (bytes)
                        self->applyFavicon(id, *bytes);
                    self->startQueuedFaviconSearches();
                },
                Qt::QueuedConnection);
        });
    }
}

void BriskLaunchManager::applyFavicon(const QUuid& id, const QByteArray& bytes)
{
    // The result belongs to the record that asked: a slot emptied, replaced or edited since
    // then has another id (or none) and is left alone; a moved one still gets it.
    for (std::optional<BriskLaunchApp>& app : m_apps) {
        if (app && app->id == id) {
            app->faviconData = bytes;
            Q_EMIT appsChanged();
            save();
            // Ends the loop at the first match, and so does not go on over m_apps after signal
            // handlers have run. When no id matches, nothing is changed or saved.
            return;
        }
    }
}

} // namespace marbletray
