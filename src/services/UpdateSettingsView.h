#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace marbletray {

class UpdateManager;

/// The update section of the preferences: the running version, the automatic-check switch,
/// the last successful check and a check-now button that shows progress and is disabled
/// while a check runs. It keeps nothing of its own and follows the checker's values in place.
/// A build without an update feed shows both choices disabled, with a line saying why.
class UpdateSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateSettingsView)

public:
    /// Observes `manager` (the shared checker when none is given).
    explicit UpdateSettingsView(UpdateManager* manager = nullptr, QWidget* parent = nullptr);

    /// The date and time of `date` for the last-check line, in local time: the locale's short
    /// date and short time (no seconds). Qt has no "medium" date style; the short one is
    /// the nearest that follows the user's conventions.
    static QString formatLastCheck(const QDateTime& date, const QLocale& locale = QLocale());

private:
    void updateLastCheck();
    void updateChecking();

    QPointer<UpdateManager> m_manager;
    QCheckBox* m_autoCheck = nullptr;
    QLabel* m_lastCheck = nullptr;
    QPushButton* m_checkButton = nullptr;
    QWidget* m_checkingIndicator = nullptr;
    /// Without a feed there is nothing to check: the choices are off and this says why.
    QLabel* m_noFeedNote = nullptr;
    bool m_hasFeed = true;
};

} // namespace marbletray
