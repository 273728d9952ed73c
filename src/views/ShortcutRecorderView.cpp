/*
 * Paints a key cap with the current shortcut and turns the next accepted key press into a new one.
 * A left click on the cap starts recording; keyPressEvent then hands each key to handleKey, which
 * cancels, ignores the key, or stores a new Shortcut and runs the callback. Escape, loss of focus
 * and hiding all end in setRecording(false), which announces real changes only. The size hint, the
 * painted icon and the warning label's visibility all depend on m_showConflictWarning, so code
 * that changes the flag must also update the label and the geometry.
 */
#include "views/ShortcutRecorderView.h"

#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "views/TextStyles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace marbletray {
namespace {

constexpr int capPaddingH = 10;
constexpr int capPaddingV = 4;
constexpr int warningGap = 4;
constexpr qint64 shownModifiers =
    Shortcut::commandFlag | Shortcut::optionFlag | Shortcut::controlFlag | Shortcut::shiftFlag;

// One entry matches only when both fields match. `modifiers` may hold only bits of shownModifiers,
// because the value it is compared with has been masked to them.
struct Reserved
{
    qint64 keyCode;
    qint64 modifiers;
};

// Common application shortcuts, in the stored form (Command is Ctrl, Control is Super).
constexpr std::array reservedShortcuts{
    Reserved{8, Shortcut::commandFlag},                        // copy
    Reserved{9, Shortcut::commandFlag},                        // paste
    Reserved{7, Shortcut::commandFlag},                        // cut
    Reserved{6, Shortcut::commandFlag},                        // undo
    Reserved{0, Shortcut::commandFlag},                        // select all
    Reserved{12, Shortcut::commandFlag},                       // quit
    Reserved{13, Shortcut::commandFlag},                       // close
    Reserved{3, Shortcut::commandFlag},                        // find
    Reserved{1, Shortcut::commandFlag},                        // save
    Reserved{35, Shortcut::commandFlag},                       // print
    Reserved{31, Shortcut::commandFlag},                       // open
    Reserved{45, Shortcut::commandFlag},                       // new
    Reserved{4, Shortcut::commandFlag},                        // hide
    Reserved{46, Shortcut::commandFlag},                       // minimise
    Reserved{17, Shortcut::commandFlag},                       // new tab
    Reserved{15, Shortcut::commandFlag},                       // reload
    Reserved{6, Shortcut::commandFlag | Shortcut::shiftFlag},  // redo
    Reserved{45, Shortcut::commandFlag | Shortcut::shiftFlag}, // new window
    Reserved{53, Shortcut::commandFlag},                       // escape
    Reserved{49, Shortcut::controlFlag},                       // space
};

// Qt reports the symbol that Shift produced, while the key code is looked up by the unshifted key;
// baseKey swaps one for the other.
struct ShiftedSymbol
{
    Qt::Key shifted;
    Qt::Key base;
};

// A shifted symbol counts as its key (Ctrl+Shift+1 is the 1 key with Shift), on the
// layout the stored key codes describe.
constexpr std::array shiftedSymbols{
    ShiftedSymbol{Qt::Key_Exclam, Qt::Key_1},
    ShiftedSymbol{Qt::Key_At, Qt::Key_2},
    ShiftedSymbol{Qt::Key_NumberSign, Qt::Key_3},
    ShiftedSymbol{Qt::Key_Dollar, Qt::Key_4},
    ShiftedSymbol{Qt::Key_Percent, Qt::Key_5},
    ShiftedSymbol{Qt::Key_AsciiCircum, Qt::Key_6},
    ShiftedSymbol{Qt::Key_Ampersand, Qt::Key_7},
    ShiftedSymbol{Qt::Key_Asterisk, Qt::Key_8},
    ShiftedSymbol{Qt::Key_ParenLeft, Qt::Key_9},
    ShiftedSymbol{Qt::Key_ParenRight, Qt::Key_0},
    ShiftedSymbol{Qt::Key_Underscore, Qt::Key_Minus},
    ShiftedSymbol{Qt::Key_Plus, Qt::Key_Equal},
    ShiftedSymbol{Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    ShiftedSymbol{Qt::Key_BraceRight, Qt::Key_BracketRight},
    ShiftedSymbol{Qt::Key_Bar, Qt::Key_Backslash},
    ShiftedSymbol{Qt::Key_Colon, Qt::Key_Semicolon},
    ShiftedSymbol{Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    ShiftedSymbol{Qt::Key_Less, Qt::Key_Comma},
    ShiftedSymbol{Qt::Key_Greater, Qt::Key_Period},
    ShiftedSymbol{Qt::Key_Question, Qt::Key_Slash},
    ShiftedSymbol{Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    ShiftedSymbol{Qt::Key_Backtab, Qt::Key_Tab},
};

// Lock keys and Key_unknown count here too, so handleKey passes over them and goes on waiting for
// a real key.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

// The table is consulted only while Shift is held, so a layout that types "+" without Shift keeps
// Key_Plus. With Shift, Key_Plus becomes Key_Equal; Key_A has no entry and comes back unchanged.
Qt::Key baseKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        for (const ShiftedSymbol& entry : shiftedSymbols) {
            if (entry.shifted == key) {
                return entry.base;
            }
        }
    }
    return static_cast<Qt::Key>(key);
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(const Shortcut& shortcut, std::function<void()> onChange,
                                           QWidget* parent)
    : QWidget(parent)
    , m_shortcut(shortcut)
    , m_onChange(std::move(onChange))
    , m_warning(new QLabel(this))
{
    setObjectName(QStringLiteral("shortcutRecorderView"));
    // Tab does not stop here; setRecording takes the focus itself, also when it is called from
    // code.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    m_warning->setObjectName(QStringLiteral("shortcutWarningLabel"));
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setFont(TextStyles::font(TextStyles::Style::Caption2, font()));
    QPalette warningPalette = m_warning->palette();
    warningPalette.setColor(QPalette::WindowText, Palette::system(Palette::SystemColor::Orange));
    m_warning->setPalette(warningPalette);
    // Starts hidden to agree with m_showConflictWarning, which starts false.
    m_warning->hide();
    // With a fixed policy the layout follows sizeHint exactly, so each change of the cap text or
    // the warning needs updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ShortcutRecorderView::~ShortcutRecorderView()
{
    // A recorder that goes while recording must not leave the hot key unregistered.
    if (m_isRecording) {
        // Cleared before the signal, so a slot that asks isRecording() already gets false.
        // setRecording would also emit recordingChanged and schedule a repaint from a widget that
        // is going away.
        m_isRecording = false;
        Q_EMIT AppEvents::instance().shortcutRecordingChanged(false);
    }
}

QString ShortcutRecorderView::displayString(qint64 keyCode, qint64 modifiers)
{
    return KeyCodes::displayText(Shortcut{keyCode, modifiers});
}

QString ShortcutRecorderView::keyCodeToString(qint64 keyCode)
{
    return KeyCodes::keyName(keyCode);
}

bool ShortcutRecorderView::isReservedShortcut(qint64 keyCode, qint64 modifiers)
{
    // The masked bits must be equal, not merely contained: key 8 with commandFlag matches, key 8
    // with commandFlag and shiftFlag does not, and key 6 is listed for both combinations.
    const qint64 shown = modifiers & shownModifiers;
    for (const Reserved& entry : reservedShortcuts) {
        if (entry.keyCode == keyCode && entry.modifiers == shown) {
            return true;
        }
    }
    return false;
}

void ShortcutRecorderView::setShortcut(const Shortcut& shortcut)
{
    if (!(shortcut == m_shortcut)) {
        m_shortcut = shortcut;
        updateGeometry();
        update();
    }
}

void ShortcutRecorderView::setRecording(bool recording)
{
    // Several events can end the same recording, for example Escape and then the loss of focus.
    // This check lets only the first one announce it.
    if (recording == m_isRecording) {
        return;
    }
    m_isRecording = recording;
    if (recording) {
        // Focus moves before the announcement. If another recorder was recording, it loses focus
        // here and announces false first, so the last state that listeners hear is this recorder's
        // true.
        setFocus(Qt::OtherFocusReason);
    }
    // The cap switches between the prompt and the shortcut, which usually differ in width.
    updateGeometry();
    update();
    Q_EMIT recordingChanged(recording);
    Q_EMIT AppEvents::instance().shortcutRecordingChanged(recording);
}

QString ShortcutRecorderView::keyCapText() const
{
    return m_isRecording ? Strings::text(QStringLiteral("shortcut.recording"))
                         : displayString(m_shortcut.keyCode, m_shortcut.modifiers);
}

QString ShortcutRecorderView::warningText() const
{
    return Sentence::text("shortcut.conflictWarning %@",
                          OwnWords(displayString(m_shortcut.keyCode, m_shortcut.modifiers)));
}

QRect ShortcutRecorderView::keyCapRect() const
{
    const QFontMetrics metrics(TextStyles::font(TextStyles::Style::KeyCap, font()));
    // Text 50 wide and 15 high gives a cap of 50 + 2 * 10 = 70 by 15 + 2 * 4 = 23. Painting and
    // click testing both use this rectangle, so they agree.
    return QRect(0, 0, metrics.horizontalAdvance(keyCapText()) + 2 * capPaddingH,
                 metrics.height() + 2 * capPaddingV);
}

QSize ShortcutRecorderView::sizeHint() const
{
    const QRect cap = keyCapRect();
    QSize size = cap.size();
    if (m_showConflictWarning) {
        const QSize warning = m_warning->sizeHint();
        // The label's height is also the side of the square icon before it. A 70 by 23 cap with a
        // 200 by 13 warning needs max(70, 200 + 13 + 4) = 217 in width and 23 + 4 + 13 = 40 in
        // height.
        size.setWidth(std::max(size.width(), warning.width() + warning.height() + warningGap));
        size.setHeight(size.height() + warningGap + warning.height());
    }
    return size;
}

void ShortcutRecorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    // Moved in by half a pixel so that the one-pixel outline runs through pixel centres and stays
    // inside the cap's rectangle.
    const QRectF cap = QRectF(keyCapRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(cap, 6, 6);
    QColor fill = m_isRecording ? accent : primary;
    fill.setAlphaF(m_isRecording ? 0.1 : 0.06);
    painter.fillPath(shape, fill);
    if (m_isRecording) {
        painter.setPen(QPen(accent, 1));
        painter.drawPath(shape);
    }
    painter.setFont(TextStyles::font(TextStyles::Style::KeyCap, font()));
    painter.setPen(m_isRecording ? accent : primary);
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, keyCapText());
    if (m_showConflictWarning) {
        const int side = m_warning->sizeHint().height();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a cap 23 high has
        // bottom 22, and the warning starts at 27.
        const int top = keyCapRect().bottom() + 1 + warningGap;
        painter.drawImage(QRectF(0, top, side, side),
                          Symbols::image(QStringLiteral("exclamationmark.triangle.fill"), side,
                                         Palette::system(Palette::SystemColor::Orange), 2.0));
        // No layout manages the label, so it is placed from the same numbers as the icon: with a
        // side of 13 it starts at x = 17.
        m_warning->setGeometry(side + warningGap, top, width() - side - warningGap, side);
    }
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the cap, such as on the warning, is swallowed without starting a recording.
    if (event->button() == Qt::LeftButton && keyCapRect().contains(event->position().toPoint())) {
        m_showConflictWarning = false;
        m_warning->hide();
        updateGeometry();
        setRecording(true);
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

bool ShortcutRecorderView::event(QEvent* event)
{
    // While recording every key is ours, also those that are some window's shortcut.
    if (event->type() == QEvent::ShortcutOverride && m_isRecording) {
        // An accepted ShortcutOverride makes Qt deliver the key as a normal key press instead of
        // triggering the matching shortcut, so Ctrl+C can reach handleKey.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorderView::keyPressEvent(QKeyEvent* event)
{
    if (!m_isRecording) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even if handleKey then refuses the key, so that a refused key does not travel on to
    // the parent widget.
    event->accept();
    handleKey(event);
}

// Each early return except the one for Escape leaves recording on, so another key can be tried.
// For example, Ctrl+Shift+1 arriving as Key_Exclam passes the modifier checks, baseKey turns it
// into Key_1, and that key's code is stored with the flags for Ctrl and Shift.
void ShortcutRecorderView::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        setRecording(false); // with any modifiers: cancel, the shortcut stays
        return;
    }
    if (isModifierKey(key)) {
        return; // a bare modifier is not a key
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::MetaModifier)) {
        return; // no Ctrl and no Super (Alt alone included): keep recording
    }
    const std::optional<qint64> code = KeyCodes::keyCode(baseKey(key, modifiers));
    if (!code) {
        return; // a key the stored form cannot hold
    }
    const qint64 flags = KeyCodes::modifierFlags(modifiers);
    m_showConflictWarning = isReservedShortcut(*code, flags);
    // Must come before warningText(), which builds its sentence from m_shortcut.
    m_shortcut = Shortcut{*code, flags};
    m_warning->setText(warningText());
    m_warning->setVisible(m_showConflictWarning);
    // Recording ends before the callback runs, so the callback finds the new shortcut stored and
    // listeners already told that recording is over.
    setRecording(false);
    updateGeometry();
    update();
    if (m_onChange) {
        m_onChange();
    }
}

void ShortcutRecorderView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    setRecording(false);
}

void ShortcutRecorderView::hideEvent(QHideEvent* event)
{
    // The focus may already have gone by now; the second setRecording(false) then does nothing.
    QWidget::hideEvent(event);
    setRecording(false);
}

} // namespace marbletray
