#include "menu/LinkMenu.h"

#include "menu/MenuPlacement.h"
#include "menu/MenuRowHost.h"
#include "menu/MenuRowStyle.h"
#include "menu/MenuRowView.h"

#include <QActionEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>

namespace marbletray {

namespace {

// What the menu frame and its margins take besides the rows.
constexpr int frameAllowance = 16;
constexpr int wheelNotch = 120;

const std::vector<LinkItem>& noLinks()
{
    static const std::vector<LinkItem> empty;
    return empty;
}

// What a menu's frame adds around its column of rows, as QMenu::sizeHint adds it: the panel,
// the margins and the style's own allowance.
QSize framedSize(const QMenu& menu, int columnWidth, int rowsHeight)
{
    QStyleOption option(0);
    option.initFrom(&menu);
    const QStyle* style = menu.style();
    const int frame = style->pixelMetric(QStyle::PM_MenuPanelWidth, &option, &menu);
    const int hMargin = style->pixelMetric(QStyle::PM_MenuHMargin, &option, &menu);
    const int vMargin = style->pixelMetric(QStyle::PM_MenuVMargin, &option, &menu);
    const QMargins margins = menu.contentsMargins();
    const QSize inner(margins.left() + margins.right() + 2 * (frame + hMargin) + columnWidth,
                      margins.top() + margins.bottom() + 2 * (frame + vMargin) + rowsHeight);
    return style->sizeFromContents(QStyle::CT_Menu, &option, inner, &menu);
}

// How far below a menu's top edge its first row starts.
int firstRowOffset(const QMenu& menu)
{
    QStyleOption option(0);
    option.initFrom(&menu);
    return menu.contentsMargins().top() +
           menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, &option, &menu) +
           menu.style()->pixelMetric(QStyle::PM_MenuVMargin, &option, &menu);
}

// What decides where a submenu opened from `from` goes, besides its own size.
struct SubmenuSetting
{
    QRect parent;
    QRect available;
    bool preferLeft = false;
    QList<QRect> ancestors;
};

SubmenuSetting submenuSetting(const QMenu& from)
{
    SubmenuSetting setting;
    setting.parent = from.geometry();
    const auto* links = qobject_cast<const LinkMenu*>(&from);
    setting.preferLeft = links != nullptr ? links->opensLeft() : from.isRightToLeft();
    if (const QScreen* shown = from.screen())
        setting.available = shown->availableGeometry();
    for (const QWidget* up = from.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* menu = qobject_cast<const QMenu*>(up); menu != nullptr && menu->isVisible())
            setting.ancestors.append(menu->geometry());
    }
    return setting;
}

// Where a submenu of `size` goes, its first row at `top`: the one rule for placing a submenu
// and for the arrow that says where it will open.
MenuPlacement::SubmenuPlace submenuPlace(const SubmenuSetting& setting, int top, const QSize& size)
{
    return MenuPlacement::submenu(setting.parent, top, size, setting.available, setting.preferLeft,
                                  setting.ancestors);
}

} // namespace

LinkMenu::LinkMenu(Links links, ItemFactory factory, int capacity, QWidget* parent)
    : QMenu(parent)
    , m_links(links ? std::move(links) : Links(Links(), &noLinks()))
    , m_factory(std::move(factory))
    , m_capacity(std::max(minimumCapacity, capacity))
    , m_items(m_links->size(), nullptr)
{
    setStyle(MenuRowStyle::instance());
    m_arrowTimer.setInterval(arrowScrollMs);
    connect(&m_arrowTimer, &QTimer::timeout, this, [this] {
        if (canScroll(m_arrowDirection))
            scrollBy(m_arrowDirection);
        else
            m_arrowTimer.stop();
    });
}

bool LinkMenu::populate()
{
    if (m_populated)
        return linkCount() > 0;
    m_populated = true;
    if (linkCount() == 0)
        return false;
    if (isWindowed()) {
        m_upArrow = new QAction(this);
        m_upArrow->setEnabled(false);
        addAction(m_upArrow);
    }
    for (qsizetype i = 0; i < shownCount(); ++i)
        addAction(itemAt(i));
    if (isWindowed()) {
        m_downArrow = new QAction(this);
        m_downArrow->setEnabled(false);
        addAction(m_downArrow);
    }
    return true;
}

LinkMenu::Links LinkMenu::childrenOf(qsizetype index) const
{
    const LinkItem& link = linkAt(index);
    return Links(m_links, link.children ? &link.children->items() : &noLinks());
}

qsizetype LinkMenu::shownCount() const
{
    return std::min<qsizetype>(linkCount(), m_capacity);
}

QAction* LinkMenu::itemAt(qsizetype index)
{
    QAction*& item = m_items.at(size_t(index));
    if (item == nullptr) {
        item = m_factory(this, index);
        m_indexes.insert(item, index);
    }
    return item;
}

bool LinkMenu::canScroll(int direction) const
{
    if (!isWindowed() || direction == 0)
        return false;
    return direction < 0 ? m_first > 0 : m_first + m_capacity < linkCount();
}

int LinkMenu::arrowDirectionAt(const QPoint& point) const
{
    if (m_upArrow != nullptr && actionGeometry(m_upArrow).contains(point))
        return -1;
    if (m_downArrow != nullptr && actionGeometry(m_downArrow).contains(point))
        return 1;
    return 0;
}

void LinkMenu::ensureShown(qsizetype index)
{
    if (index < m_first)
        scrollTo(index);
    else if (index >= m_first + shownCount())
        scrollTo(index - shownCount() + 1);
}

void LinkMenu::scrollTo(qsizetype first)
{
    if (!isWindowed() || !m_populated)
        return;
    first = std::clamp<qsizetype>(first, 0, linkCount() - m_capacity);
    if (first == m_first)
        return;
    const qsizetype oldFirst = m_first;
    const qsizetype oldEnd = oldFirst + m_capacity;
    const qsizetype newEnd = first + m_capacity;
    // A scrolling menu keeps its width: it only grows when a wider title comes in.
    if (isVisible())
        setMinimumWidth(width());
    for (qsizetype i = oldFirst; i < oldEnd; ++i) {
        if (i >= first && i < newEnd)
            continue;
        QAction* leaving = m_items.at(size_t(i));
        if (leaving->menu() != nullptr && leaving->menu()->isVisible())
            leaving->menu()->hide();
        removeAction(leaving);
    }
    if (first > oldFirst) {
        for (qsizetype i = std::max(oldEnd, first); i < newEnd; ++i)
            insertAction(m_downArrow, itemAt(i));
    } else {
        const qsizetype last = std::min(oldFirst, newEnd);
        QAction* before = last < newEnd ? m_items.at(size_t(last)) : m_downArrow;
        for (qsizetype i = first; i < last; ++i)
            insertAction(before, itemAt(i));
    }
    m_first = first;
    update();
}

QAction* LinkMenu::firstNavigable() const
{
    const QList<QAction*> all = actions();
    const auto found = std::find_if(all.cbegin(), all.cend(), [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && !action->isSeparator();
    });
    return found != all.cend() ? *found : nullptr;
}

QAction* LinkMenu::lastNavigable() const
{
    const QList<QAction*> all = actions();
    const auto found = std::find_if(all.crbegin(), all.crend(), [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && !action->isSeparator();
    });
    return found != all.crend() ? *found : nullptr;
}

void LinkMenu::step(int direction)
{
    const QAction* active = activeAction();
    const qsizetype index = indexOf(active);
    if (direction > 0) {
        if (index >= 0 && index == m_first + m_capacity - 1 && canScroll(1))
            scrollBy(1); // the next link comes in below the active one
        else if (active != nullptr && active == lastNavigable())
            scrollTo(0); // wraps round to the first link
    } else {
        if (index >= 0 && index == m_first && canScroll(-1))
            scrollBy(-1);
        else if (active != nullptr && active == firstNavigable())
            scrollTo(linkCount());
    }
    QKeyEvent move(QEvent::KeyPress, direction > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QMenu::keyPressEvent(&move);
}

void LinkMenu::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys may come from the keypad; any other modifier is the menu's own business.
    if (!isWindowed() || !m_populated || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QMenu::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        step(event->key() == Qt::Key_Down ? 1 : -1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // Moves a screenful, one row at a time, and stops at the ends.
        const int direction = event->key() == Qt::Key_PageDown ? 1 : -1;
        for (qsizetype i = 0; i + 1 < m_capacity; ++i) {
            const qsizetype index = indexOf(activeAction());
            if (index < 0 || (direction > 0 ? index == linkCount() - 1 : index == 0))
                break;
            step(direction);
        }
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        scrollTo(home ? 0 : linkCount());
        setActiveAction(nullptr);
        QKeyEvent move(QEvent::KeyPress, home ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QMenu::keyPressEvent(&move);
        break;
    }
    default:
        QMenu::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LinkMenu::wheelEvent(QWheelEvent* event)
{
    if (!isWindowed()) {
        QMenu::wheelEvent(event);
        return;
    }
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / wheelNotch;
    m_wheelRest -= notches * wheelNotch;
    scrollBy(-qsizetype(notches) * wheelRows);
    event->accept();
}

void LinkMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int direction = arrowDirectionAt(event->position().toPoint());
    if (direction != 0 && canScroll(direction)) {
        m_arrowDirection = direction;
        if (!m_arrowTimer.isActive())
            m_arrowTimer.start();
    } else {
        m_arrowTimer.stop();
    }
    QMenu::mouseMoveEvent(event);
}

void LinkMenu::leaveEvent(QEvent* event)
{
    m_arrowTimer.stop();
    QMenu::leaveEvent(event);
}

void LinkMenu::hideEvent(QHideEvent* event)
{
    m_arrowTimer.stop();
    QMenu::hideEvent(event);
}

void LinkMenu::showEvent(QShowEvent* event)
{
    m_submenuSides.clear();
    QMenu::showEvent(event);
}

void LinkMenu::moveEvent(QMoveEvent* event)
{
    m_submenuSides.clear();
    QMenu::moveEvent(event);
}

void LinkMenu::resizeEvent(QResizeEvent* event)
{
    m_submenuSides.clear();
    QMenu::resizeEvent(event);
}

void LinkMenu::actionEvent(QActionEvent* event)
{
    QMenu::actionEvent(event);
    m_submenuSides.remove(event->action());
    // Every submenu of this menu is placed by it, whatever kind of menu it is.
    if (event->type() != QEvent::ActionRemoved) {
        QMenu* submenu = event->action()->menu();
        if (submenu != nullptr && submenu->parentWidget() == this)
            submenu->installEventFilter(this);
    }
}

bool LinkMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Qt opens a submenu to the right whenever the screen has room there, even over the
    // menus further up; near the right edge that puts the third level on top of the first.
    // Placed on its show event, before its window is mapped, so it shows where it stays.
    if (event->type() == QEvent::Show) {
        auto* submenu = qobject_cast<QMenu*>(watched);
        if (submenu != nullptr && submenu->parentWidget() == this)
            placeSubmenu(*submenu);
    }
    return QMenu::eventFilter(watched, event);
}

void LinkMenu::placeSubmenu(QMenu& submenu)
{
    const SubmenuSetting setting = submenuSetting(*this);
    if (!isVisible() || !setting.available.isValid())
        return;
    const MenuPlacement::SubmenuPlace place = submenuPlace(setting, submenu.pos().y(), submenu.size());
    if (auto* links = qobject_cast<LinkMenu*>(&submenu))
        links->m_opensLeft = place.opensLeft;
    submenu.move(place.topLeft);
}

bool LinkMenu::submenuOpensLeft(QAction* item) const
{
    QMenu* submenu = item != nullptr ? item->menu() : nullptr;
    if (submenu == nullptr)
        return opensLeft();
    if (const auto known = m_submenuSides.constFind(item); known != m_submenuSides.cend())
        return *known;
    const SubmenuSetting setting = submenuSetting(*this);
    if (!setting.available.isValid())
        return opensLeft();
    // Qt lines the submenu's first row up with the item.
    const int top = mapToGlobal(actionGeometry(item).topLeft()).y() - firstRowOffset(*submenu);
    bool left = false;
    const auto* links = qobject_cast<const LinkMenu*>(submenu);
    if (links != nullptr && !links->isPopulated()) {
        // Its rows are not made yet: the width they will take is worked out only where it
        // decides the side (seldom: most menus are far from one edge or against it).
        const int height = links->expectedRowsHeight();
        const std::optional<bool> side = MenuPlacement::submenuSideForWidths(
            setting.parent, top, framedSize(*links, 0, height).height(),
            framedSize(*links, MenuRowView::defaultWidth, height).width(),
            framedSize(*links, MenuRowView::widestWidth(links->font()), height).width(), setting.available,
            setting.preferLeft, setting.ancestors);
        left = side ? *side : submenuPlace(setting, top, links->expectedSize()).opensLeft;
    } else {
        left = submenuPlace(setting, top, submenu->sizeHint()).opensLeft;
    }
    m_submenuSides.insert(item, left);
    return left;
}

bool LinkMenu::arrowPointsLeft(const QMenu& menu, QAction* item)
{
    if (const auto* links = qobject_cast<const LinkMenu*>(&menu))
        return links->submenuOpensLeft(item);
    return menu.isRightToLeft();
}

QSize LinkMenu::expectedSize() const
{
    if (m_populated)
        return sizeHint();
    // As the factory's rows will be: a link's title on one line, notes in italics, groups
    // with their arrow; an empty group shows one short row saying so.
    QFont italic = font();
    italic.setItalic(true);
    const MenuRowView::Widths plain(font());
    const MenuRowView::Widths notes(italic);
    int width = MenuRowView::defaultWidth;
    for (qsizetype i = 0; i < shownCount(); ++i) {
        const LinkItem& link = linkAt(i);
        const QString title = MenuRowStyle::shownText(MenuRowHost::menuTitle(link.name));
        width = std::max(width, (link.type == LinkType::Note ? notes : plain).of(title, link.isGroup()));
    }
    return framedSize(*this, width, expectedRowsHeight());
}

int LinkMenu::expectedRowsHeight() const
{
    return int(std::max<qsizetype>(1, shownCount())) * MenuRowView::rowHeight +
           (isWindowed() ? 2 * MenuRowStyle::arrowRowHeight : 0);
}

int LinkMenu::fittingCapacity(const QPoint& point, int reservedHeight)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return minimumCapacity;
    const int height = screen->availableGeometry().height() - 2 * MenuRowStyle::arrowRowHeight -
                       frameAllowance - std::max(0, reservedHeight);
    return std::max(minimumCapacity, height / MenuRowView::rowHeight);
}

} // namespace marbletray
