#pragma once

#include "services/TipPresenter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

namespace marbletray {

class Defaults;
class Workspace;

/// The tip prompt: counts the local days on which the program starts and, from the 30th,
/// asks once per start for a tip, unless the user tipped, refused for good or put it off.
/// Also opens the donation page for every tip button. Without a donation page configured
/// in the build nothing is ever asked. Main thread only.
class TipManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TipManager)
    Q_PROPERTY(qint64 distinctUsageDays READ distinctUsageDays NOTIFY distinctUsageDaysChanged)
    Q_PROPERTY(bool permanentlyDeclined READ permanentlyDeclined NOTIFY permanentlyDeclinedChanged)

public:
    static constexpr const char* usageDaysKey = "TipUsageDaysCount";
    static constexpr const char* lastUsageDayKey = "TipLastUsageDay";
    static constexpr const char* deferredUntilKey = "TipDeferredUntil";
    static constexpr const char* declinedKey = "TipPermanentlyDeclined";
    static constexpr qint64 usageThresholdDays = 30;
    static constexpr int deferralDays = 90;

    /// The shared instance, made on first use on the shared settings.
    static TipManager& shared();
    /// Drops the shared instance; for tests.
    static void resetForTesting();

    /// Reads the count and the refusal; writes nothing. The donation page is the build's.
    explicit TipManager(Defaults& defaults, QObject* parent = nullptr);
    ~TipManager() override;

    /// Where the tip alert goes (none: nothing is asked). Not owned.
    void setPresenter(TipPresenter* presenter) { m_presenter = presenter; }
    /// What opens the donation page. Not owned.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }

    qint64 distinctUsageDays() const { return m_distinctUsageDays; }
    bool permanentlyDeclined() const { return m_permanentlyDeclined; }

    /// The donation page of the build: an https address, or empty when none is configured
    /// (or the configured text is not an https address).
    static QUrl configuredTipURL();
    QUrl tipURL() const { return m_tipURL; }
    /// Whether there is a donation page: without one the prompt never shows and the tip
    /// buttons are hidden.
    bool hasTipURL() const { return m_tipURL.isValid(); }
    /// Replaces the build's donation page (only https is taken); for tests.
    void setTipURLForTesting(const QUrl& url);

    /// The local day of `moment` ("yyyy-MM-dd" in the machine's time zone).
    static QString dayKey(const QDateTime& moment);

    /// Counts this start when its local day differs from the last counted one.
    void recordLaunch();
    /// Whether the prompt would show now: a donation page, no refusal, 30 days or more and
    /// no deferral date still ahead.
    bool shouldPresentTipPrompt() const;
    /// Shows the tip alert when `shouldPresentTipPrompt()`, and acts on the answer.
    void presentTipPromptIfNeeded();
    /// Opens the donation page in the browser; changes none of the prompt's state.
    void openTipURL();

Q_SIGNALS:
    void distinctUsageDaysChanged(qint64 days);
    void permanentlyDeclinedChanged(bool declined);

private:
    void handleAnswer(TipPresenter::Answer answer);
    void decline();

    Defaults& m_defaults;
    TipPresenter* m_presenter = nullptr;
    Workspace* m_workspace = nullptr;
    QUrl m_tipURL;
    qint64 m_distinctUsageDays = 0;
    bool m_permanentlyDeclined = false;
};

} // namespace marbletray
