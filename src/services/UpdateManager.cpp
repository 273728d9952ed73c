/*
 * Finds out whether a newer release exists and carries the answer to the user. A check raises the
 * checking flag, resolves the feed address, fetches and decodes the document and compares
 * versions; the outcome goes to the settings, the signals and the presenter. Each path through a
 * check has to end in finishCheck(), because the raised flag blocks further checks. Alerts lower
 * it when they are closed, whereas the update panel does not hold it. Callbacks keep a QPointer,
 * as the manager may be gone when they run.
 */
#include "services/UpdateManager.h"

#include "launch/CappedFetcher.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "services/UpdatePresenter.h"

#include <QNetworkRequest>

#include <algorithm>
#include <charconv>

#ifndef MARBLETRAY_BUILD_NUMBER
#define MARBLETRAY_BUILD_NUMBER ""
#endif
#ifndef MARBLETRAY_UPDATE_FEED_URL
#define MARBLETRAY_UPDATE_FEED_URL ""
#endif

namespace marbletray {
namespace {
const Log updateManagerLog("UpdateManager");

// Returns the static by reference, so that shared() can fill the same pointer that
// resetForTesting() deletes and clears.
UpdateManager*& sharedUpdateManager()
{
    static UpdateManager* instance = nullptr;
    return instance;
}

// Base-10, an optional sign, digits only; anything else (and an overflow) is 0.
qint64 parseInteger(QStringView text)
{
    // from_chars takes a minus sign but no plus, so the plus is stripped first. The test for a
    // minus behind it keeps "+-5" at 0 instead of -5.
    if (text.startsWith(u'+')) {
        text = text.mid(1);
        if (text.startsWith(u'-')) {
            return 0;
        }
    }
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || latin.contains('?')) {
        return 0;
    }
    qint64 value = 0;
    const char* end = latin.constData() + latin.size();
    const auto [ptr, ec] = std::from_chars(latin.constData(), end, value, 10);
    // The whole text has to be consumed: "12" gives 12, but "12b" stops at the b and gives 0. A
    // number beyond 64 bits sets the error code and gives 0 too.
    return ec == std::errc() && ptr == end ? value : 0;
}

} // namespace

UpdateManager& UpdateManager::shared()
{
    UpdateManager*& instance = sharedUpdateManager();
    if (!instance) {
        instance = new UpdateManager(Defaults::instance(), CappedFetcher::shared());
    }
    return *instance;
}

void UpdateManager::resetForTesting()
{
    // Deleting null does nothing, so this also works before the first shared(). References taken
    // from shared() earlier must not be used afterwards.
    delete sharedUpdateManager();
    sharedUpdateManager() = nullptr;
}

// Without stored values the date is invalid, which isCheckDue() treats as due, and automatic
// checks are on. Both values are cached from here on, unlike the skipped version, which is read at
// each call.
UpdateManager::UpdateManager(Defaults& defaults, CappedFetcher& fetcher, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_fetcher(fetcher)
    , m_lastCheckDate(defaults.dateValue(QLatin1String(lastCheckKey)).value_or(QDateTime()))
    , m_autoCheckEnabled(defaults.boolValue(QLatin1String(autoCheckKey)).value_or(true))
{}

UpdateManager::~UpdateManager() = default;

QVariant UpdateManager::availableUpdateValue() const
{
    return m_availableUpdate ? QVariant::fromValue(*m_availableUpdate) : QVariant();
}

void UpdateManager::setAutoCheckEnabled(bool enabled)
{
    // Taken before the member is overwritten. Only the signal depends on it, which ends the round
    // trip when a listener sets the same value again.
    const bool changed = enabled != m_autoCheckEnabled;
    m_autoCheckEnabled = enabled;
    m_defaults.setValue(QLatin1String(autoCheckKey), enabled);
    if (changed) {
        Q_EMIT autoCheckEnabledChanged(enabled);
    }
}

std::optional<QString> UpdateManager::skippedVersion() const
{
    const QString key = QLatin1String(skippedVersionKey);
    if (std::optional<QString> text = m_defaults.stringValue(key)) {
        return text;
    }
    // A stored number reads as its text, as a string read of the settings gives it.
    if (const std::optional<qint64> number = m_defaults.intValue(key)) {
        return QString::number(*number);
    }
    return std::nullopt;
}

bool UpdateManager::isCheckDue(bool autoCheckEnabled, const QDateTime& lastCheck, const QDateTime& now)
{
    if (!autoCheckEnabled) {
        return false;
    }
    if (!lastCheck.isValid()) {
        return true;
    }
    // Negative when the last check lies after now. The limit is 86400 * 1000 = 86400000 ms: a
    // check 23 hours ago (82800000 ms) is not due, one exactly 24 hours ago is.
    const qint64 elapsedMs = lastCheck.msecsTo(now);
    // A date in the future would stop every check for good after a clock error.
    return elapsedMs < 0 || elapsedMs >= autoCheckIntervalSeconds * 1000;
}

void UpdateManager::checkForUpdatesIfNeeded()
{
    if (!isCheckDue(m_autoCheckEnabled, m_lastCheckDate, now())) {
        return;
    }
    checkForUpdates(false);
}

QString UpdateManager::currentVersion() const
{
    if (m_versionOverride) {
        return *m_versionOverride;
    }
    const QString compiled = QStringLiteral(MARBLETRAY_VERSION);
    return compiled.isEmpty() ? QStringLiteral("0.0") : compiled;
}

QString UpdateManager::currentBuild() const
{
    if (m_buildOverride) {
        return *m_buildOverride;
    }
    const QString compiled = QStringLiteral(MARBLETRAY_BUILD_NUMBER);
    return compiled.isEmpty() ? QStringLiteral("0") : compiled;
}

void UpdateManager::setCurrentVersionForTesting(const QString& version, const QString& build)
{
    m_versionOverride = version;
    m_buildOverride = build;
}

std::vector<qint64> UpdateManager::versionComponents(const QString& version)
{
    std::vector<qint64> components;
    // "1.4.2" becomes {1, 4, 2}, "1..4" becomes {1, 4} and "1.4b" becomes {1, 0}.
    const QList<QStringView> pieces = QStringView(version).split(u'.', Qt::SkipEmptyParts);
    components.reserve(static_cast<size_t>(pieces.size()));
    for (const QStringView piece : pieces) {
        components.push_back(parseInteger(piece));
    }
    return components;
}

bool UpdateManager::isNewer(const UpdateInfo& remote, const QString& currentVersion,
                            const QString& currentBuild)
{
    const std::vector<qint64> r = versionComponents(remote.version);
    const std::vector<qint64> c = versionComponents(currentVersion);
    // Padding the shorter list with zeros makes "1.4" and "1.4.0" equal. The first difference
    // decides, by number and not by text, so "1.10" is newer than "1.9".
    const size_t n = std::max(r.size(), c.size());
    for (size_t i = 0; i < n; ++i) {
        const qint64 rv = i < r.size() ? r[i] : 0;
        const qint64 cv = i < c.size() ? c[i] : 0;
        if (rv != cv) {
            return rv > cv;
        }
    }
    // Reached only when the versions are equal. The comparison is strict, so the running build is
    // not offered to itself.
    return parseInteger(remote.build) > parseInteger(currentBuild);
}

QString UpdateManager::displayVersion(const QString& version, const QString& build)
{
    if (version == build) {
        return version;
    }
    return version + QStringLiteral(" (") + build + QLatin1Char(')');
}

UpdateManager::FeedAddress UpdateManager::resolveFeedAddress(const QString& fromEnvironment,
                                                             const std::optional<QString>& fromSettings,
                                                             const QString& fromBuild)
{
    FeedAddress address;
    QString text;
    // The first text that is not blank wins for good: if it is refused below, the later sources
    // are not tried.
    if (!fromEnvironment.trimmed().isEmpty()) {
        text = fromEnvironment.trimmed();
        address.source = QStringLiteral("environment");
    } else if (fromSettings && !fromSettings->trimmed().isEmpty()) {
        text = fromSettings->trimmed();
        address.source = QStringLiteral("settings");
    } else if (!fromBuild.trimmed().isEmpty()) {
        text = fromBuild.trimmed();
        address.source = QStringLiteral("build");
    } else {
        // The source stays empty and refused stays false. hasFeed() and checkForUpdates() tell a
        // missing address from a refused one by this.
        return address;
    }
    // Strict parsing leaves a malformed address invalid instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    // Plain http only to this machine (tests); the feed decides what the user is offered.
    if (url.isValid() && !url.isRelative() && url.userInfo().isEmpty() &&
        CappedFetcher::isHttpsOrLoopback(url)) {
        address.url = url;
    } else {
        address.refused = true;
    }
    return address;
}

UpdateManager::FeedAddress UpdateManager::feedAddress() const
{
    return resolveFeedAddress(qEnvironmentVariable(feedURLVariable),
                              m_defaults.stringValue(QLatin1String(feedURLKey)),
                              QStringLiteral(MARBLETRAY_UPDATE_FEED_URL));
}

void UpdateManager::checkForUpdates(bool manually)
{
    // One check at a time: a second one would fetch twice and could show two alerts.
    if (m_isChecking) {
        return;
    }
    // Raised before the address is looked at, so listeners see a start and an end even when no
    // request is made.
    setChecking(true);

    const FeedAddress address = feedAddress();
    if (!address.url.isValid()) {
        QString description;
        if (address.refused) {
            updateManagerLog.error(
                "Update feed address refused (from the %{public}s): https, or http to this machine only",
                address.source);
            description = Strings::text(QStringLiteral("update.error.feedRefused"));
        } else {
            // The notice is logged once per instance; a manual check still logs its error through
            // fail().
            if (!m_missingFeedLogged) {
                m_missingFeedLogged = true;
                updateManagerLog.notice("No update feed address configured: no update check is made");
            }
            description = Strings::text(QStringLiteral("update.error.noFeed"));
        }
        // An automatic check ends without an alert. The last check date is not touched on either
        // branch, so a check that was due stays due.
        if (manually) {
            fail(manually, description);
        } else {
            finishCheck();
        }
        return;
    }

    QNetworkRequest request(address.url);
    const int timeoutMs = Timings::current().updateFeedTimeoutMs;
    FetchLimits limits{maxFeedBytes, timeoutMs, timeoutMs};
    limits.noCache = true;
    limits.httpsOrLoopback = true;
    // The answer may come after the manager is destroyed. The QPointer is null by then and the
    // callback returns without touching it.
    const QPointer<UpdateManager> guard(this);
    m_fetcher.fetch(
        request, limits,
        [guard, manually](std::optional<QByteArray> data, std::optional<FetchResponse> response,
                          const QString& error) {
            if (!guard) {
                return;
            }
            // No body: the transport's reason (time-out, size cap, refused redirect).
            if (!data) {
                guard->fail(manually, Sentence::text("update.error.fetchFailed %@", error));
                return;
            }
            // Not an HTTP answer, or not a 2xx one: the body is not looked at.
            if (!response || response->statusCode < 200 || response->statusCode > 299) {
                guard->fail(manually, Strings::text(QStringLiteral("update.error.badServerResponse")));
                return;
            }
            QString decodeError;
            const std::optional<UpdateInfo> info = UpdateInfo::decode(*data, decodeError);
            if (!info) {
                guard->fail(manually, Sentence::text("update.error.invalidFeed %@", decodeError));
                return;
            }
            guard->handleFeed(manually, *info);
        });
}

void UpdateManager::handleFeed(bool manually, const UpdateInfo& info)
{
    // Recorded for each decoded feed, whether or not it holds a newer release. Failed checks do
    // not get here, so they do not put off the next automatic one.
    m_lastCheckDate = now();
    m_defaults.setValue(QLatin1String(lastCheckKey), m_lastCheckDate);
    Q_EMIT lastCheckDateChanged(m_lastCheckDate);

    if (isNewer(info)) {
        // Set before the skipped version is looked at, so availableUpdate() can hold a release for
        // which no panel was shown.
        setAvailableUpdate(info);
        // With nothing skipped the empty optional differs from any version, and the release is
        // offered. The match is on the exact version text without the build: skipping "1.4.2" also
        // silences a later build of "1.4.2" in automatic checks.
        if (manually || skippedVersion() != info.version) {
            presentUpdateAlert(info, manually);
        }
        // The check ends while the panel may still be open. Another check can therefore run, and
        // its panel replaces this one.
        finishCheck();
        return;
    }
    setAvailableUpdate(std::nullopt);
    if (manually) {
        // Calls finishCheck() itself, once the alert is closed or at once without a presenter.
        presentUpToDateAlert();
    } else {
        finishCheck();
    }
}

void UpdateManager::fail(bool manually, const QString& description)
{
    updateManagerLog.error("Update check failed: %s", description);
    // With no alert there is no callback to end the check, so it has to end here.
    if (!manually || !m_presenter) {
        finishCheck();
        return;
    }
    const QPointer<UpdateManager> guard(this);
    // The flag stays up until the alert is closed, so checkForUpdates() ignores calls in the
    // meantime and alerts do not pile up.
    m_presenter->showAlert(UpdatePresenter::AlertStyle::Warning,
                           Strings::text(QStringLiteral("update.error.title")), description, [guard] {
                               if (guard) {
                                   guard->finishCheck();
                               }
                           });
}

void UpdateManager::finishCheck()
{
    setChecking(false);
}

void UpdateManager::presentUpdateAlert(const UpdateInfo& info, bool manually)
{
    dismissUpdateWindow();
    if (!m_presenter) {
        return;
    }
    const QPointer<UpdateManager> guard(this);
    UpdatePresenter::Offer offer;
    offer.remoteVersion = displayVersion(info.version, info.build);
    offer.currentVersion = displayVersion(currentVersion(), currentBuild());
    offer.showSkip = !manually;
    // The release is captured by value: the reference passed in ends with the fetch callback, and
    // m_availableUpdate may change while the panel is open.
    offer.onDownload = [guard, info] {
        if (!guard) {
            return;
        }
        // Without a workspace no page opens, but the panel still closes.
        if (guard->m_workspace) {
            guard->m_workspace->openAsync(info.url);
        }
        guard->dismissUpdateWindow();
    };
    // Stores nothing, so the next check that finds this release offers it again.
    offer.onLater = [guard] {
        if (guard) {
            guard->dismissUpdateWindow();
        }
    };
    offer.onSkip = [guard, info] {
        if (!guard) {
            return;
        }
        // Stores only the version, the text handleFeed() compares. Clearing the available update
        // then tells listeners to drop the release; a later check that finds it sets it again.
        guard->m_defaults.setValue(QLatin1String(skippedVersionKey), info.version);
        guard->setAvailableUpdate(std::nullopt);
        guard->dismissUpdateWindow();
    };
    m_presenter->showUpdatePanel(std::move(offer));
}

void UpdateManager::presentUpToDateAlert()
{
    if (!m_presenter) {
        finishCheck();
        return;
    }
    const QPointer<UpdateManager> guard(this);
    m_presenter->showAlert(UpdatePresenter::AlertStyle::Informational,
                           Strings::text(QStringLiteral("update.upToDate.title")),
                           Sentence::text("update.upToDate.message %@",
                                          OwnWords(displayVersion(currentVersion(), currentBuild()))),
                           [guard] {
                               if (guard) {
                                   guard->finishCheck();
                               }
                           });
}

void UpdateManager::dismissUpdateWindow()
{
    if (m_presenter && m_presenter->isUpdatePanelOpen()) {
        m_presenter->closeUpdatePanel();
    }
}

void UpdateManager::setChecking(bool checking)
{
    // Lowering a flag that is already down sends no signal, so a repeated finishCheck() has no
    // effect.
    if (m_isChecking == checking) {
        return;
    }
    m_isChecking = checking;
    Q_EMIT isCheckingChanged(checking);
}

void UpdateManager::setAvailableUpdate(std::optional<UpdateInfo> info)
{
    // Two empty values are equal and stay silent. Two releases are compared field by field, so a
    // change of the build or url alone is also announced.
    if (m_availableUpdate == info) {
        return;
    }
    m_availableUpdate = std::move(info);
    Q_EMIT availableUpdateChanged();
}

} // namespace marbletray
