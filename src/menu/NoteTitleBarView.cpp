/*
 * Shows a note's symbol and shortened name, and edits both through a popover. A double click
 * caught by eventFilter leads to showEditPopover, whose content calls back into applyChanges; that
 * writes the store first, then refreshes the header and the window, and announces a new colour
 * last. The note is looked up by m_noteId at each of these steps rather than kept, so a note
 * removed in between ends the edit quietly. Store, window and popover are held as QPointers that
 * turn null when their objects are destroyed.
 */
#include "menu/NoteTitleBarView.h"

#include "menu/NoteEditPopoverView.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace marbletray {
namespace {

constexpr int titleIconSize = 16;
constexpr int titleLeft = 24;
constexpr int titleMaxWidth = 220;

} // namespace

void NoteTitleBarView::paintNoteBackground(QWidget* window, const QColor& noteColor)
{
    QPalette palette = window->palette();
    // Taken from the application, not from `window`, whose own palette may already hold an earlier
    // tint: blending over that would mix the old note colour into the new one.
    const QColor base = QApplication::palette().color(QPalette::Window);
    palette.setColor(QPalette::Window, NoteTitleBarView::panelBackground(noteColor, base));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

NoteTitleBarView::NoteTitleBarView(const QString& noteName, const QColor& noteColor, const QUuid& noteId,
                                   LinkStore* linkStore, QWidget* noteWindow, QWidget* parent)
    : QWidget(parent)
    , m_noteId(noteId)
    , m_linkStore(linkStore)
    , m_noteWindow(noteWindow)
{
    setObjectName(QStringLiteral("noteTitleBarView"));
    m_iconView = new QLabel(this);
    m_iconView->setObjectName(QStringLiteral("iconLabel"));
    m_iconView->setGeometry(4, 6, titleIconSize, titleIconSize);
    m_titleField = new QLabel(this);
    m_titleField->setObjectName(QStringLiteral("titleLabel"));
    m_titleField->setTextFormat(Qt::PlainText);
    QFont semibold = font();
    semibold.setPixelSize(13);
    semibold.setWeight(QFont::DemiBold);
    m_titleField->setFont(semibold);
    m_titleField->setGeometry(titleLeft, 5, titleMaxWidth, 18);
    // Presses fall through to the window, which moves on a drag; a double click edits.
    for (QLabel* label : {m_iconView, m_titleField}) {
        label->installEventFilter(this);
    }
    // The widget does not have its final width yet, so this cut of the name is provisional;
    // resizeEvent cuts it again.
    setName(noteName);
    setIconColor(noteColor);
    resize(defaultWidth, barHeight);
}

QColor NoteTitleBarView::noteColor(const std::optional<QString>& key)
{
    return LinkItem::colorForKey(key).value_or(Palette::system(Palette::SystemColor::Yellow));
}

QColor NoteTitleBarView::panelBackground(const QColor& noteColor, const QColor& windowBackground)
{
    const QColor from = noteColor.toRgb();
    const QColor to = windowBackground.toRgb();
    constexpr double fraction = 0.75;
    // Goes three quarters of the way from a to b, so a quarter of the note colour remains: a
    // channel of 0.8 over a window channel of 0.4 gives 0.8 - 0.4 * 0.75 = 0.5.
    auto mix = [](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

void NoteTitleBarView::showEditPopover()
{
    if (!m_linkStore) {
        return;
    }
    const LinkLocation location = m_linkStore->findLinkLocation(m_noteId);
    if (!location.link) {
        return;
    }
    // At most one popover is open per header; closing the old one also has Qt delete it, through
    // WA_DeleteOnClose.
    if (m_popover) {
        m_popover->close();
    }
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("noteEditPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // Applying the changes runs the store's code and the slots of noteColorChanged, so the lambda
    // checks each pointer right before using it instead of capturing raw ones.
    const QPointer<NoteTitleBarView> self(this);
    const QPointer<QFrame> weakPopover(popover);
    auto* view = new NoteEditPopoverView(
        location.link->name, location.link->customIconColor.value_or(QStringLiteral("yellow")),
        [self, weakPopover](const QString& name, const QString& colorKey) {
            if (self) {
                self->applyChanges(name, colorKey);
            }
            if (weakPopover) {
                weakPopover->close();
            }
        },
        popover);
    layout->addWidget(view);
    // Has to come before the placement below, which needs the popover's final width and height.
    popover->adjustSize();

    // Above the name when there is room, else below it.
    const QRect label(m_titleField->mapToGlobal(QPoint(0, 0)), m_titleField->size());
    const QScreen* screen = m_titleField->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QPoint at(label.left(), label.top() - popover->height());
    // With the area's top at 0, a label at y = 10 and a popover 150 px high, y would be -140, so
    // the popover goes under the label instead.
    if (area.isValid() && at.y() < area.top()) {
        at.setY(label.bottom() + 1);
    }
    if (area.isValid()) {
        // Keeps the popover within the screen's width: 200 px wide on an area of 0 to 1919, it
        // starts at 1720 at the latest. The outer max lets the left edge win when the popover is
        // wider than the area.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - popover->width())));
    }
    popover->move(at);
    m_popover = popover;
    popover->show();
    view->setFocus();
}

void NoteTitleBarView::applyChanges(const QString& name, const QString& colorKey)
{
    if (!m_linkStore) {
        return;
    }
    const LinkLocation location = m_linkStore->findLinkLocation(m_noteId);
    if (!location.link) {
        return;
    }
    const LinkItem& stored = *location.link;
    // A colour picked while the name field is blank keeps the stored name.
    const QString newName = name.trimmed().isEmpty() ? stored.name : name;
    // Normalized only for the comparison: an é typed as one code point equals an e with a
    // combining accent, and such a respelling alone causes no write.
    const bool nameChanged = stored.name.normalized(QString::NormalizationForm_C) !=
                             newName.normalized(QString::NormalizationForm_C);
    // An absent key differs from every key, so a note without one gets its key stored at the first
    // save, even when only the name was edited.
    const bool colorChanged = stored.customIconColor != colorKey;
    if (nameChanged || colorChanged) {
        // Starts from the whole stored item, so the fields not edited here go back to the store
        // unchanged.
        LinkItem copy = stored;
        if (nameChanged) {
            copy.name = newName;
        }
        if (colorChanged) {
            copy.customIconColor = colorKey;
        }
        m_linkStore->updateLink(copy);
    }
    const QColor color = noteColor(colorKey);
    // Done even when nothing was written, so after a blank or unchanged name the header and window
    // title still show the name the store holds.
    setName(newName);
    setIconColor(color);
    if (m_noteWindow) {
        m_noteWindow->setWindowTitle(PlainText::oneLine(newName));
    }
    if (colorChanged) {
        if (m_noteWindow) {
            paintNoteBackground(m_noteWindow, color);
        }
        // After the write: the editor reads the colour key back from the store.
        Q_EMIT AppEvents::instance().noteColorChanged(m_noteId, color);
    }
}

bool NoteTitleBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_iconView || watched == m_titleField)) {
        showEditPopover();
        // Consumes the double click, so neither the label nor the window behind it handles it as
        // well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NoteTitleBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cuts again from the full name in m_name, not from the label's text, so letters lost in a
    // narrow header return when it widens.
    setName(m_name);
}

void NoteTitleBarView::showNote(const QUuid& noteId, const QString& name)
{
    // Set for the popover and applyChanges too: both find the note to read or write by this id.
    m_noteId = noteId;
    setName(name);
}

void NoteTitleBarView::setName(const QString& name)
{
    m_name = name;
    // Leaves 4 px free at the right and never goes negative: a width of 250 gives min(220, 222) =
    // 220, the minimum width of 48 gives 20, and anything under 28 gives 0.
    const int room = std::max(0, std::min(titleMaxWidth, width() - titleLeft - 4));
    m_titleField->resize(room, m_titleField->height());
    m_titleField->setText(
        m_titleField->fontMetrics().elidedText(PlainText::oneLine(name), Qt::ElideRight, room));
}

void NoteTitleBarView::setIconColor(const QColor& color)
{
    m_iconColor = color;
    const qreal ratio = devicePixelRatioF();
    QImage image = Symbols::image(QStringLiteral("note.text"), titleIconSize, color, ratio);
    m_iconView->setPixmap(QPixmap::fromImage(image));
}

} // namespace marbletray
