/*
 * Builds the General tab from its sections and keeps their controls in step with the controller's
 * state. A click goes to a setter of the controller, which emits stateChanged, and render then
 * copies the state back onto the widgets, so what a control shows comes from the controller and
 * not from the click. The recorder has its own path: its callback hands the new key to the
 * controller, and a refusal puts the former key back. The warning under the shortcut also depends
 * on the hot key, so it is refreshed by the hot key's signal as well as by render.
 */
#include "settings/preferences/GeneralSettingsTab.h"
#include "platform/look/Sentence.h"
#include "settings/preferences/PreferencesForm.h"

#include "platform/Strings.h"
#include "platform/desktop/HotKey.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "services/UpdateSettingsView.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"
#include "views/ShortcutRecorderView.h"
#include "views/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace marbletray {
namespace {

// The glyph is centred in a larger square: 34 less 15 leaves 19 pixels, about 9 on either side,
// which gives the selection colour room around the symbol.
constexpr int iconCell = 34;
constexpr int iconGlyph = 15;

/// A row: a text, flexible space, then a switch.
QCheckBox* switchRow(QVBoxLayout* content, const QString& textKey, const QString& objectName)
{
    // The layouts and widgets start without a parent. Adding the row to `content` hands them to
    // the section's widget, which then owns and deletes them, the returned switch included.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Strings::text(textKey));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addStretch(1);
    auto* toggle = new QCheckBox;
    toggle->setObjectName(objectName);
    toggle->setAccessibleName(Strings::text(textKey));
    row->addWidget(toggle);
    content->addLayout(row);
    return toggle;
}

} // namespace

// Widgets come first, connections next, the first render last. render uses the icon buttons, the
// switches and the recorder without a null check, so the three build methods must have run before
// it or before a stateChanged can arrive.
GeneralSettingsTab::GeneralSettingsTab(PreferencesController& controller,
                                       PreferencesAlertPresenter& presenter, bool keyGrabAvailable,
                                       UpdateManager* updates, QWidget* parent, HotKey* hotKey)
    : QWidget(parent)
    , m_controller(controller)
    , m_presenter(presenter)
    , m_hotKey(hotKey)
{
    setObjectName(QStringLiteral("generalSettingsTab"));
    QVBoxLayout* column = PreferencesForm::scrollingColumn(this, QMargins(20, 12, 20, 20), 16);
    QWidget* form = column->parentWidget();
    column->addWidget(buildIconSection());
    column->addWidget(buildShortcutSection(keyGrabAvailable));
    column->addWidget(buildSystemSection());
    auto* updateSection = new UpdateSettingsView(updates, form);
    updateSection->setObjectName(QStringLiteral("updateSettingsView"));
    column->addWidget(updateSection);
    column->addStretch(1);

    connect(&m_controller, &PreferencesController::stateChanged, this, &GeneralSettingsTab::render);
    // Without a hot key there is no status to follow, and renderHotKeyStatus then keeps its label
    // hidden.
    if (m_hotKey) {
        connect(m_hotKey, &HotKey::statusChanged, this, &GeneralSettingsTab::renderHotKeyStatus);
    }
    render();
}

QWidget* GeneralSettingsTab::buildIconSection()
{
    QVBoxLayout* content = nullptr;
    QWidget* box = PreferencesForm::section(this, QStringLiteral("menubar.rectangle"),
                                            QStringLiteral("menulet.iconTitle"), &content);
    content->setSpacing(10);
    auto* subtitle =
        PreferencesForm::captionLabel(Strings::text(QStringLiteral("menulet.iconSubtitle")), box);
    subtitle->setAlignment(Qt::AlignHCenter);
    content->addWidget(subtitle);

    auto* picker = new QWidget(box);
    picker->setObjectName(QStringLiteral("menuletIconPicker"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    // The buttons are made from the same table that render walks later. Both must use the same
    // keys, because render looks a button up by key.
    for (const PreferencesController::MenuletIcon& icon : PreferencesController::menuletIcons()) {
        auto* button = new QToolButton(picker);
        button->setObjectName(QStringLiteral("menuletIconButton_") + icon.key);
        button->setFixedSize(iconCell, iconCell);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(Strings::text(icon.nameKey));
        button->setAccessibleName(Strings::text(icon.nameKey));
        button->setIconSize(QSize(iconGlyph, iconGlyph));
        // The lambda holds its own copy of the key and does not depend on the loop's reference.
        // The button's look is not touched here: it changes when the controller's stateChanged
        // brings render round.
        connect(button, &QToolButton::clicked, this,
                [this, key = icon.key] { m_controller.chooseMenuletIcon(key); });
        m_iconButtons.emplace(icon.key, button);
        row->addWidget(button);
    }
    content->addWidget(picker, 0, Qt::AlignHCenter);
    return box;
}

QWidget* GeneralSettingsTab::buildShortcutSection(bool keyGrabAvailable)
{
    QVBoxLayout* content = nullptr;
    QWidget* box = PreferencesForm::section(this, QString(), QString(), &content);
    m_shortcutSwitch = switchRow(content, QStringLiteral("settings.globalShortcut"),
                                 QStringLiteral("globalShortcutCheckBox"));
    // Connected to clicked, which Qt emits for a user's action but not for setChecked. With
    // toggled, a change made by the program could come back to the controller as if the user had
    // asked for it.
    connect(m_shortcutSwitch, &QCheckBox::clicked, this,
            [this](bool enabled) { m_controller.setGlobalShortcutEnabled(enabled); });

    m_recorderRow = new QWidget(box);
    m_recorderRow->setObjectName(QStringLiteral("shortcutRecorderRow"));
    auto* row = new QHBoxLayout(m_recorderRow);
    row->setContentsMargins(0, 0, 0, 0);
    const SettingsState& state = m_controller.state();
    // Remembered as already shown, because the recorder is built with this very shortcut. The
    // first render then finds no difference and leaves the key cap alone.
    m_renderedShortcut = Shortcut{state.shortcutKeyCode, state.shortcutModifiers};
    m_recorder = new ShortcutRecorderView(
        m_renderedShortcut, [this] { shortcutRecorded(); }, m_recorderRow);
    // Tells the controller when recording starts and stops. While the flag is set, a reload of the
    // settings does not replace the shortcut in the state.
    connect(m_recorder, &ShortcutRecorderView::recordingChanged, this,
            [this](bool recording) { m_controller.setRecordingShortcut(recording); });
    row->addWidget(m_recorder);
    row->addStretch(1);
    content->addWidget(m_recorderRow);
    // Starts empty and hidden; renderHotKeyStatus fills it when a registration has failed for a
    // reason worth telling.
    m_hotKeyStatus =
        PreferencesForm::captionLabel(QString(), box, Palette::system(Palette::SystemColor::Orange));
    m_hotKeyStatus->setObjectName(QStringLiteral("hotKeyStatusLabel"));
    m_hotKeyStatus->setWordWrap(true);
    m_hotKeyStatus->hide();
    content->addWidget(m_hotKeyStatus);

    if (!keyGrabAvailable) {
        // Where no key can be grabbed the switch still keeps the choice for X11 sessions; the
        // desktop's own shortcut settings can start the menu instead.
        auto* note = PreferencesForm::captionLabel(
            Strings::text(QStringLiteral("settings.globalShortcutUnavailable")), box);
        note->setObjectName(QStringLiteral("keyGrabUnavailableLabel"));
        content->addWidget(note);
    }
    return box;
}

QWidget* GeneralSettingsTab::buildSystemSection()
{
    QVBoxLayout* content = nullptr;
    QWidget* box = PreferencesForm::section(this, QString(), QString(), &content);
    m_launchSwitch =
        switchRow(content, QStringLiteral("settings.launchAtLogin"), QStringLiteral("launchAtLoginCheckBox"));
    connect(m_launchSwitch, &QCheckBox::clicked, this, &GeneralSettingsTab::changeLaunchAtLogin);
    m_quitSwitch = switchRow(content, QStringLiteral("settings.confirmBeforeQuit"),
                             QStringLiteral("confirmBeforeQuitCheckBox"));
    connect(m_quitSwitch, &QCheckBox::clicked, this,
            [this](bool confirm) { m_controller.setConfirmBeforeQuit(confirm); });
    return box;
}

// The controller answers whether the system ended up in the state asked for. If the user asks for
// on and the system stays off, the answer is false, the switch goes back to off and the message
// for a failed enable is shown.
void GeneralSettingsTab::changeLaunchAtLogin(bool enabled)
{
    if (m_controller.setLaunchAtLogin(enabled)) {
        return;
    }
    // The switch already shows what the system holds; the user learns why it moved back.
    render();
    // The message goes over the whole preferences window, not just this tab, and the text follows
    // what was asked for, not the state that resulted.
    m_presenter.showMessage(window(), QStringLiteral("settings.launchAtLogin"),
                            Strings::text(enabled ? QStringLiteral("settings.launchAtLoginEnableFailed")
                                                  : QStringLiteral("settings.launchAtLoginDisableFailed")),
                            true);
}

// Called by the recorder when it has a new key. An accepted shortcut needs nothing more here,
// since the controller has already updated its state and emitted stateChanged.
void GeneralSettingsTab::shortcutRecorded()
{
    if (!m_controller.completeRecording(m_recorder->shortcut())) {
        // Refused: the stored shortcut comes back on the key cap.
        const SettingsState& state = m_controller.state();
        // render cannot undo a refused key: the state still equals m_renderedShortcut, so it sees
        // no change, while the recorder shows the new key. That is why the recorder is set
        // directly.
        m_renderedShortcut = Shortcut{state.shortcutKeyCode, state.shortcutModifiers};
        m_recorder->setShortcut(m_renderedShortcut);
    }
}

void GeneralSettingsTab::render()
{
    const SettingsState& state = m_controller.state();
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    for (const PreferencesController::MenuletIcon& icon : PreferencesController::menuletIcons()) {
        // at() throws for an unknown key, so an icon in the table without a button would fail here
        // instead of being passed over.
        QToolButton* button = m_iconButtons.at(icon.key);
        const bool selected = icon.key == state.selectedMenuletIcon;
        // The property is unset until the first pass, which therefore draws all the buttons. Later
        // passes redraw those whose selection changed: going from link to star redraws these two
        // and skips the other six.
        if (button->property("selected").isValid() && button->property("selected").toBool() == selected) {
            continue;
        }
        button->setProperty("selected", selected);
        button->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
            icon.symbol, iconGlyph, selected ? QColor(Qt::white) : primary, devicePixelRatioF()))));
        const QColor fill = selected ? accent : Palette::withAlpha(Palette::secondaryLabel(), 0.1);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: 8px; }")
                .arg(Palette::css(fill)));
    }
    {
        // The blocker lives as long as the braces around it, so the switch emits its signals again
        // right after the update.
        const QSignalBlocker blocker(m_shortcutSwitch);
        m_shortcutSwitch->setChecked(state.globalShortcutEnabled);
    }
    m_recorderRow->setVisible(state.globalShortcutEnabled);
    // Only a change of the stored shortcut reaches the key cap: when a recording ends the
    // recorder holds the new key before it reports it.
    const Shortcut shortcut{state.shortcutKeyCode, state.shortcutModifiers};
    // A recorder in use is left alone, otherwise a change of state in the middle of recording
    // would overwrite what the user is entering.
    if (!m_recorder->isRecording() && !(shortcut == m_renderedShortcut)) {
        m_renderedShortcut = shortcut;
        const QSignalBlocker blocker(m_recorder);
        m_recorder->setShortcut(shortcut);
    }
    renderHotKeyStatus();
    {
        const QSignalBlocker blocker(m_launchSwitch);
        m_launchSwitch->setChecked(state.launchAtLogin);
    }
    {
        const QSignalBlocker blocker(m_quitSwitch);
        m_quitSwitch->setChecked(state.confirmBeforeQuit);
    }
}

// Runs from render and from the hot key's statusChanged, because the outcome depends on both: the
// settings say whether a shortcut is wanted, the hot key whether it was registered.
void GeneralSettingsTab::renderHotKeyStatus()
{
    const SettingsState& state = m_controller.state();
    QString key;
    // An empty key means there is nothing to say. That holds with no hot key, including one
    // destroyed since, as the QPointer is then null, and also when the shortcut is switched off or
    // registered.
    if (m_hotKey && state.globalShortcutEnabled && !m_hotKey->isRegistered()) {
        switch (m_hotKey->failure()) {
        case HotKey::Failure::Taken:
            key = QStringLiteral("settings.globalShortcutTaken %@");
            break;
        case HotKey::Failure::NoSuchKey:
            key = QStringLiteral("settings.globalShortcutNoKey %@");
            break;
        case HotKey::Failure::Other:
            key = QStringLiteral("settings.globalShortcutFailed %@");
            break;
        // These cases leave the key empty, so the label stays hidden even though the shortcut is
        // not registered.
        case HotKey::Failure::None:
        case HotKey::Failure::Refused:
        case HotKey::Failure::NoDisplay: // the note under the section says it
            break;
        }
    }
    m_hotKeyStatus->setVisible(!key.isEmpty());
    if (!key.isEmpty()) {
        const Shortcut shortcut{state.shortcutKeyCode, state.shortcutModifiers};
        m_hotKeyStatus->setText(Sentence::text(key, OwnWords(KeyCodes::displayText(shortcut))));
    }
}

} // namespace marbletray
