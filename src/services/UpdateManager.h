#pragma once

#include "services/UpdateInfo.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <vector>

namespace marbletray {

class CappedFetcher;
class Defaults;
class UpdatePresenter;
class Workspace;

/// The update checker: fetches the update feed once per launch when a check is due and on
/// demand, offers a newer release in the update panel (download opens the release page in
/// the browser; nothing is ever downloaded or run), honours a skipped version and reports
/// up-to-date and failed manual checks. Publishes its state for the settings pane.
/// Main thread only.
class UpdateManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateManager)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QVariant availableUpdate READ availableUpdateValue NOTIFY availableUpdateChanged)
    Q_PROPERTY(QDateTime lastCheckDate READ lastCheckDate NOTIFY lastCheckDateChanged)
    Q_PROPERTY(
        bool autoCheckEnabled READ autoCheckEnabled WRITE setAutoCheckEnabled NOTIFY autoCheckEnabledChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)

public:
    static constexpr const char* lastCheckKey = "UpdateLastCheckDate";
    static constexpr const char* autoCheckKey = "UpdateAutoCheckEnabled";
    static constexpr const char* skippedVersionKey = "UpdateSkippedVersion";
    /// The settings key of a feed address of the user's own.
    static constexpr const char* feedURLKey = "UpdateFeedURL";
    /// The environment variable of a feed address; it wins over the settings and the build.
    static constexpr const char* feedURLVariable = "MARBLETRAY_UPDATE_FEED_URL";
    static constexpr qint64 autoCheckIntervalSeconds = 86400;
    /// The most bytes of a feed document.
    static constexpr qint64 maxFeedBytes = 64 * 1024;

    /// The shared instance, made on first use on the shared settings and fetcher.
    static UpdateManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    /// Reads the last check date and the automatic-check switch; writes nothing.
    UpdateManager(Defaults& defaults, CappedFetcher& fetcher, QObject* parent = nullptr);
    ~UpdateManager() override;

    /// Where panels and alerts go (none: nothing is shown). Not owned.
    void setPresenter(UpdatePresenter* presenter) { m_presenter = presenter; }
    /// What opens the release page. Not owned.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }

    bool isChecking() const { return m_isChecking; }
    const std::optional<UpdateInfo>& availableUpdate() const { return m_availableUpdate; }
    /// `availableUpdate` as a variant (invalid when none).
    QVariant availableUpdateValue() const;
    /// Invalid when no check has succeeded yet.
    QDateTime lastCheckDate() const { return m_lastCheckDate; }
    bool autoCheckEnabled() const { return m_autoCheckEnabled; }
    /// Stores the value under "UpdateAutoCheckEnabled" on every call, also an unchanged one.
    void setAutoCheckEnabled(bool enabled);
    /// The skipped version, read from the settings at every call.
    std::optional<QString> skippedVersion() const;

    /// The launch check: starts an automatic check when one is due, returns at once.
    void checkForUpdatesIfNeeded();
    /// Fetches the feed and acts on it; a manual check reports every outcome, an automatic
    /// one only offers a newer release that was not skipped. Does nothing while a check runs.
    void checkForUpdates(bool manually);

    /// Whether the launch check is due: automatic checking on, and no last check, one at
    /// least a day before `now`, or one in the future (a clock that was wrong).
    static bool isCheckDue(bool autoCheckEnabled, const QDateTime& lastCheck, const QDateTime& now);

    /// The program's version ("0.0" when the build has none).
    QString currentVersion() const;
    /// The program's build number ("0" when the build has none).
    QString currentBuild() const;
    /// Replaces the compiled version and build; for tests.
    void setCurrentVersionForTesting(const QString& version, const QString& build);

    /// The numeric pieces of a dotted version: empty pieces dropped, an unparsable piece 0.
    static std::vector<qint64> versionComponents(const QString& version);
    /// Whether `remote` is newer than `currentVersion` (piece by piece, missing pieces 0),
    /// the builds deciding between equal versions.
    static bool isNewer(const UpdateInfo& remote, const QString& currentVersion, const QString& currentBuild);
    bool isNewer(const UpdateInfo& remote) const { return isNewer(remote, currentVersion(), currentBuild()); }
    /// "1.4.2 (57)", or the bare version when version and build are the same text.
    static QString displayVersion(const QString& version, const QString& build);

    /// The feed address and where it came from.
    struct FeedAddress
    {
        QUrl url;       ///< valid only when accepted
        QString source; ///< "environment", "settings", "build" or empty when none is set
        bool refused = false;
    };
    /// The first non-empty of the three, accepted when https, or http to a loopback host.
    static FeedAddress resolveFeedAddress(const QString& fromEnvironment,
                                          const std::optional<QString>& fromSettings,
                                          const QString& fromBuild);
    /// The address of this process (environment, settings, build).
    FeedAddress feedAddress() const;
    /// Whether this process has a feed address to check at all (one that is refused counts:
    /// checking says why).
    bool hasFeed() const { return !feedAddress().source.isEmpty(); }

    /// Closes the update panel when one is open.
    void dismissUpdateWindow();

Q_SIGNALS:
    void isCheckingChanged(bool isChecking);
    void availableUpdateChanged();
    void lastCheckDateChanged(const QDateTime& date);
    void autoCheckEnabledChanged(bool enabled);

private:
    void setChecking(bool checking);
    void setAvailableUpdate(std::optional<UpdateInfo> info);
    void handleFeed(bool manually, const UpdateInfo& info);
    void fail(bool manually, const QString& description);
    void finishCheck();
    void presentUpdateAlert(const UpdateInfo& info, bool manually);
    void presentUpToDateAlert();

    Defaults& m_defaults;
    CappedFetcher& m_fetcher;
    UpdatePresenter* m_presenter = nullptr;
    Workspace* m_workspace = nullptr;
    bool m_isChecking = false;
    std::optional<UpdateInfo> m_availableUpdate;
    QDateTime m_lastCheckDate;
    bool m_autoCheckEnabled = true;
    bool m_missingFeedLogged = false;
    std::optional<QString> m_versionOverride;
    std::optional<QString> m_buildOverride;
};

} // namespace marbletray
