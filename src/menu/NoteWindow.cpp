#include "menu/NoteWindow.h"

#include "menu/NoteTitleBarView.h"
#include "model/LinkItem.h"
#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace marbletray {
namespace {

constexpr int styleButtonSize = 26;
constexpr int styleSymbolSize = 14;

} // namespace

NoteWindow::NoteWindow(const LinkItem& note, LinkStore* linkStore, QWidget* editor)
    : AuxiliaryWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_noteId(note.id)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("noteWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(PlainText::oneLine(note.name));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    setMouseTracking(true);
    const QColor color = NoteTitleBarView::noteColor(note.customIconColor);
    NoteTitleBarView::paintNoteBackground(this, color);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(resizeMargin, 0, resizeMargin, resizeMargin);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 2, 0, 2);
    header->setSpacing(2);
    m_titleBar = new NoteTitleBarView(note.name, color, note.id, linkStore, this, this);
    header->addWidget(m_titleBar, 1);
    header->addWidget(makeStyleButton(QStringLiteral("bold"), "toggleBold", QStringLiteral("Bold (Ctrl+B)")));
    header->addWidget(
        makeStyleButton(QStringLiteral("italic"), "toggleItalic", QStringLiteral("Italic (Ctrl+I)")));
    header->addWidget(makeStyleButton(QStringLiteral("underline"), "toggleUnderlineAction",
                                      QStringLiteral("Underline (Ctrl+U)")));
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedSize(8, 16);
    header->addWidget(separator, 0, Qt::AlignVCenter);
    header->addWidget(makeStyleButton(QStringLiteral("textformat"), "resetStyling",
                                      Strings::text(QStringLiteral("note.resetStyling"))));
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeToolButton"));
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setAutoRaise(true);
    closeButton->setFixedSize(styleButtonSize, styleButtonSize);
    closeButton->setIcon(QIcon(
        QPixmap::fromImage(Symbols::image(QStringLiteral("xmark"), styleSymbolSize,
                                          palette().color(QPalette::WindowText), devicePixelRatioF()))));
    closeButton->setIconSize(QSize(styleSymbolSize, styleSymbolSize));
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    header->addWidget(closeButton);
    layout->addLayout(header);

    m_editor->setParent(this);
    layout->addWidget(m_editor, 1);
}

void NoteWindow::showNote(const QUuid& noteId, const QString& name)
{
    m_noteId = noteId;
    setWindowTitle(PlainText::oneLine(name));
    m_titleBar->showNote(noteId, name);
}

QToolButton* NoteWindow::makeStyleButton(const QString& symbol, const char* slot, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(symbol + QStringLiteral("ToolButton"));
    // The text keeps the focus, so the action reaches it and the selection stays.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setFixedSize(styleButtonSize, styleButtonSize);
    button->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
        symbol, styleSymbolSize, palette().color(QPalette::WindowText), devicePixelRatioF()))));
    button->setIconSize(QSize(styleSymbolSize, styleSymbolSize));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    const QByteArray name(slot);
    connect(button, &QToolButton::clicked, this, [this, name] { sendToFocusedEditor(name.constData()); });
    m_styleButtons.append(button);
    return button;
}

void NoteWindow::setStyleButtonsEnabled(bool enabled)
{
    for (QToolButton* button : std::as_const(m_styleButtons)) {
        button->setEnabled(enabled);
    }
}

bool NoteWindow::sendToFocusedEditor(const char* slot)
{
    const QByteArray signature = QByteArray(slot) + "()";
    for (QWidget* widget = focusWidget(); widget && widget != this; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0) {
            return QMetaObject::invokeMethod(widget, slot);
        }
    }
    return false;
}

Qt::Edges NoteWindow::edgesAt(const QPoint& position) const
{
    Qt::Edges edges;
    if (position.x() < resizeMargin)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - resizeMargin)
        edges |= Qt::RightEdge;
    if (position.y() < resizeMargin)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool NoteWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked) {
        m_blocked = true;
        // A question that follows one asked from here at once (the chooser's about a file
        // there) is asked from here too, though no window of ours is active in between.
        m_askedFromHere = m_askedFromHere || QApplication::activeWindow() == this;
    } else if (event->type() == QEvent::WindowUnblocked) {
        m_blocked = false;
        // A message over the window that the user answers still has the focus as it goes, also
        // one over a drop from another program; a file chooser has no parent to tell.
        const QWindow* answered = QGuiApplication::focusWindow();
        if (m_askedFromHere || (answered && answered->transientParent() == windowHandle())) {
            m_askedFromHere = true;
            // A window manager gives the focus back to the window under a closed modal one,
            // but not to a frameless tool window: it goes to another of ours, the links
            // editor, whose open note would take the next keys. Asked once the modal window
            // is unmapped, after the window manager's own choice.
            QTimer::singleShot(0, this, &NoteWindow::takeBackFocus);
        }
    }
    return AuxiliaryWindow::event(event);
}

void NoteWindow::takeBackFocus()
{
    // Once the last question of those asked in a row is answered.
    if (m_blocked || !std::exchange(m_askedFromHere, false) || !isVisible()) {
        return;
    }
    // Activated, the window gives the focus to the widget that had it.
    raise();
    activateWindow();
}

void NoteWindow::keyPressEvent(QKeyEvent* event)
{
    // Reaches the window only when the focused child left it (a text field, the editor).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    AuxiliaryWindow::keyPressEvent(event);
}

void NoteWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        AuxiliaryWindow::mousePressEvent(event);
        return;
    }
    const QPoint position = mapFromGlobal(event->globalPosition().toPoint());
    const Qt::Edges edges = edgesAt(position);
    if (edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
    } else {
        // A move starts once the pointer travels, so a double click on the name still arrives.
        m_pressPosition = event->globalPosition().toPoint();
    }
    event->accept();
}

void NoteWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        const Qt::Edges edges = edgesAt(event->position().toPoint());
        if ((edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge))) {
            const bool falling =
                edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
            setCursor(Qt::SizeHorCursor);
        } else if (edges) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    if (m_pressPosition && windowHandle() &&
        (event->globalPosition().toPoint() - *m_pressPosition).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_pressPosition.reset();
        windowHandle()->startSystemMove();
    }
    event->accept();
}

void NoteWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressPosition.reset();
    AuxiliaryWindow::mouseReleaseEvent(event);
}

} // namespace marbletray
