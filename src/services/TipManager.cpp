/*
 * Counts the local days on which the program starts and weighs that count against a refusal and a
 * deferral date to decide whether to ask for a tip. `recordLaunch` has to run before
 * `presentTipPromptIfNeeded` for the current start to count. The count and the refusal are held in
 * members and written through to the settings, while the last counted day and the deferral date
 * are read from the settings at each use. The presenter's answer comes back through
 * `handleAnswer`, which changes the stored state.
 */
#include "services/TipManager.h"

#include "platform/Clock.h"
#include "platform/desktop/Workspace.h"
#include "platform/settings/Defaults.h"

#include <QPointer>

#ifndef MARBLETRAY_TIP_URL
#define MARBLETRAY_TIP_URL ""
#endif

namespace marbletray {
namespace {

// Hands out the pointer itself by reference, so `shared` can fill the same slot that
// `resetForTesting` empties.
TipManager*& sharedTipManager()
{
    static TipManager* instance = nullptr;
    return instance;
}

QUrl acceptedTipURL(const QUrl& url)
{
    const bool ok = url.isValid() && !url.isRelative() &&
                    url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty() &&
                    url.userInfo().isEmpty();
    return ok ? url : QUrl();
}

} // namespace

TipManager& TipManager::shared()
{
    TipManager*& instance = sharedTipManager();
    if (!instance) {
        instance = new TipManager(Defaults::instance());
    }
    return *instance;
}

// References obtained from `shared` dangle after this; the next call builds a new instance that
// reads the settings again.
void TipManager::resetForTesting()
{
    delete sharedTipManager();
    sharedTipManager() = nullptr;
}

TipManager::TipManager(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_tipURL(configuredTipURL())
    , m_distinctUsageDays(defaults.intValue(QLatin1String(usageDaysKey)).value_or(0))
    , m_permanentlyDeclined(defaults.boolValue(QLatin1String(declinedKey)).value_or(false))
{}

TipManager::~TipManager() = default;

QUrl TipManager::configuredTipURL()
{
    const QString text = QStringLiteral(MARBLETRAY_TIP_URL).trimmed();
    return text.isEmpty() ? QUrl() : acceptedTipURL(QUrl(text, QUrl::StrictMode));
}

void TipManager::setTipURLForTesting(const QUrl& url)
{
    m_tipURL = acceptedTipURL(url);
}

QString TipManager::dayKey(const QDateTime& moment)
{
    return moment.toLocalTime().date().toString(Qt::ISODate);
}

void TipManager::recordLaunch()
{
    const QString today = dayKey(now());
    // Only equality counts: a day key earlier than the last one (the clock or the zone went
    // back) is a new day too.
    if (m_defaults.stringValue(QLatin1String(lastUsageDayKey)) == today) {
        return;
    }
    // With 29 days stored and another day key as the last one, this makes 30, which already meets
    // the threshold in `shouldPresentTipPrompt`.
    ++m_distinctUsageDays;
    m_defaults.setValue(QLatin1String(usageDaysKey), m_distinctUsageDays);
    m_defaults.setValue(QLatin1String(lastUsageDayKey), today);
    Q_EMIT distinctUsageDaysChanged(m_distinctUsageDays);
}

bool TipManager::shouldPresentTipPrompt() const
{
    if (!hasTipURL() || m_permanentlyDeclined || m_distinctUsageDays < usageThresholdDays) {
        return false;
    }
    // The comparison below is strict: at the very moment of the deferral date the prompt may show
    // again.
    const std::optional<QDateTime> deferredUntil = m_defaults.dateValue(QLatin1String(deferredUntilKey));
    return !(deferredUntil && now() < *deferredUntil);
}

void TipManager::presentTipPromptIfNeeded()
{
    if (!shouldPresentTipPrompt() || !m_presenter) {
        return;
    }
    // The answer may arrive after this manager is gone; the guard is then null and the answer is
    // dropped.
    const QPointer<TipManager> guard(this);
    m_presenter->askForTip([guard](TipPresenter::Answer answer) {
        if (guard) {
            guard->handleAnswer(answer);
        }
    });
}

void TipManager::handleAnswer(TipPresenter::Answer answer)
{
    switch (answer) {
    case TipPresenter::Answer::Buy:
        openTipURL();
        // Buying ends the asking for good, just as a refusal does.
        decline();
        break;
    case TipPresenter::Answer::Later: {
        // Ninety calendar days in the local zone, at the same time of day.
        const QDateTime until = now().toLocalTime().addDays(deferralDays);
        m_defaults.setValue(QLatin1String(deferredUntilKey), until.isValid() ? QVariant(until) : QVariant());
        break;
    }
    case TipPresenter::Answer::NeverAgain:
        decline();
        break;
    case TipPresenter::Answer::None:
        break;
    }
}

void TipManager::decline()
{
    // The setting is written on each call, the signal sent only on the first change.
    m_defaults.setValue(QLatin1String(declinedKey), true);
    if (!m_permanentlyDeclined) {
        m_permanentlyDeclined = true;
        Q_EMIT permanentlyDeclinedChanged(true);
    }
}

void TipManager::openTipURL()
{
    if (m_workspace && hasTipURL()) {
        m_workspace->openAsync(m_tipURL);
    }
}

} // namespace marbletray
