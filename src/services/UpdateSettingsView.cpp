/*
 * Builds the update section once, in the constructor, and then keeps it in step with an
 * UpdateManager. Input from the user goes to the manager as calls, and the manager's signals bring
 * changes back to the checkbox, the date line and the button. Whether there is a feed is asked a
 * single time, during construction, and decides whether the controls can be used. The manager is
 * held through a QPointer and tested before later use, so the view can outlive it.
 */
#include "services/UpdateSettingsView.h"

#include "platform/Strings.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "services/ActivitySpinner.h"
#include "services/UpdateManager.h"
#include "views/TextStyles.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace marbletray {
namespace {
constexpr int updateSpinnerSize = 12;

QIcon symbolIcon(const QString& name, const QColor& color)
{
    return QIcon(QPixmap::fromImage(Symbols::image(name, 16, color)));
}
} // namespace

UpdateSettingsView::UpdateSettingsView(UpdateManager* manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager ? manager : &UpdateManager::shared())
{
    setObjectName(QStringLiteral("updateSettingsView"));
    const QColor text = palette().color(QPalette::WindowText);

    auto* header = new QHBoxLayout;
    auto* symbol = new QLabel(this);
    symbol->setPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("arrow.down.circle"), 16, text)));
    auto* title = new QLabel(Strings::text(QStringLiteral("update.sectionTitle")), this);
    title->setObjectName(QStringLiteral("sectionTitleLabel"));
    auto* version =
        new QLabel(Sentence::text("update.currentVersion %@", OwnWords(m_manager->currentVersion())), this);
    version->setObjectName(QStringLiteral("currentVersionLabel"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(TextStyles::font(TextStyles::Style::Caption));
    version->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(version);

    m_autoCheck = new QCheckBox(this);
    m_autoCheck->setObjectName(QStringLiteral("autoCheckCheckBox"));
    // Set before toggled is connected, so showing the stored choice does not write it back.
    m_autoCheck->setChecked(m_manager->autoCheckEnabled());
    connect(m_autoCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_manager) {
            m_manager->setAutoCheckEnabled(on);
        }
    });
    connect(m_manager, &UpdateManager::autoCheckEnabledChanged, m_autoCheck, [this](bool on) {
        // Without a feed the box stays off whatever the stored choice becomes. With one, the
        // comparison passes over the echo of the user's own click.
        if (m_hasFeed && m_autoCheck->isChecked() != on) {
            m_autoCheck->setChecked(on);
        }
    });

    m_lastCheck = new QLabel(this);
    m_lastCheck->setObjectName(QStringLiteral("lastCheckLabel"));
    m_lastCheck->setTextFormat(Qt::PlainText);
    m_lastCheck->setFont(TextStyles::font(TextStyles::Style::Caption));
    m_lastCheck->setForegroundRole(QPalette::PlaceholderText);

    auto* spinner = new ActivitySpinner(updateSpinnerSize, this);
    spinner->setObjectName(QStringLiteral("checkingActivitySpinner"));
    // Kept as a plain QWidget, since updateChecking() only shows and hides it.
    m_checkingIndicator = spinner;
    m_checkButton = new QPushButton(this);
    m_checkButton->setObjectName(QStringLiteral("checkNowPushButton"));
    // Push buttons in a QDialog are auto-default, so Enter pressed in another field could
    // otherwise start a check.
    m_checkButton->setAutoDefault(false);
    connect(m_checkButton, &QPushButton::clicked, this, [this] {
        if (m_manager) {
            // Passing true makes this a manual check, so a failure or an up-to-date answer is
            // shown in an alert.
            m_manager->checkForUpdates(true);
        }
    });
    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(6);
    checkRow->addStretch(1);
    checkRow->addWidget(spinner);
    checkRow->addWidget(m_checkButton);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* autoCheckLabel = new QLabel(Strings::text(QStringLiteral("update.autoCheck")), this);
    autoCheckLabel->setBuddy(m_autoCheck);
    form->addRow(autoCheckLabel, m_autoCheck);
    form->addRow(m_lastCheck, checkRow);

    m_noFeedNote = new QLabel(Strings::text(QStringLiteral("update.noFeedNote")), this);
    m_noFeedNote->setObjectName(QStringLiteral("noFeedLabel"));
    m_noFeedNote->setTextFormat(Qt::PlainText);
    m_noFeedNote->setWordWrap(true);
    m_noFeedNote->setFont(TextStyles::font(TextStyles::Style::Caption));
    m_noFeedNote->setForegroundRole(QPalette::PlaceholderText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(form);
    layout->addWidget(m_noFeedNote);

    // The stored choice is kept (a later build may have a feed); it only shows off here.
    m_hasFeed = m_manager->hasFeed();
    // hasFeed() is also true for a refused address. The button then stays usable, and a check
    // tells the user about the refusal.
    m_noFeedNote->setVisible(!m_hasFeed);
    if (!m_hasFeed) {
        // setChecked() sends toggled just as a click does. Unblocked, the handler above would
        // store false over the user's choice.
        const QSignalBlocker quiet(m_autoCheck);
        m_autoCheck->setChecked(false);
        m_autoCheck->setEnabled(false);
        autoCheckLabel->setEnabled(false);
    }

    connect(m_manager, &UpdateManager::lastCheckDateChanged, this, &UpdateSettingsView::updateLastCheck);
    connect(m_manager, &UpdateManager::isCheckingChanged, this, &UpdateSettingsView::updateChecking);
    // The signals report later changes only, so the present state is filled in here.
    // updateChecking() reads m_hasFeed and must run after it is set.
    updateLastCheck();
    updateChecking();
}

QString UpdateSettingsView::formatLastCheck(const QDateTime& date, const QLocale& locale)
{
    // Converted before the date and time are split, because the day can change: 23:30 UTC on the
    // 5th is 00:30 on the 6th at UTC+1.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

void UpdateSettingsView::updateLastCheck()
{
    if (!m_manager) {
        return;
    }
    const QDateTime date = m_manager->lastCheckDate();
    m_lastCheck->setText(date.isValid()
                             ? Sentence::text("update.lastCheck %@", OwnWords(formatLastCheck(date)))
                             : Strings::text(QStringLiteral("update.lastCheckNever")));
}

void UpdateSettingsView::updateChecking()
{
    // A manager that is gone counts as idle; the click handler then does nothing.
    const bool checking = m_manager && m_manager->isChecking();
    m_checkButton->setEnabled(!checking && m_hasFeed);
    m_checkingIndicator->setVisible(checking);
    if (checking) {
        m_checkButton->setIcon(QIcon());
        m_checkButton->setText(Strings::text(QStringLiteral("update.checking")));
    } else {
        // Drawn anew at each return to idle, with the button text colour the palette has at that
        // moment.
        m_checkButton->setIcon(
            symbolIcon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
        m_checkButton->setText(Strings::text(QStringLiteral("update.checkNow")));
    }
}

} // namespace marbletray
