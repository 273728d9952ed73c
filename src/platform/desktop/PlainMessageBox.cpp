#include "platform/desktop/PlainMessageBox.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainCopy.h"
#include "platform/look/PlainText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtMath>

#include <algorithm>

namespace marbletray {

PlainMessageBox::PlainMessageBox(Icon icon, const QString& title, const QString& text,
                                 StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    setTextFormat(Qt::PlainText);
    makePlain(*this);
    copyWhole();
}

PlainMessageBox::~PlainMessageBox() = default;

QString PlainMessageBox::ask(std::unique_ptr<QMessageBox> box)
{
    const QPointer<QMessageBox> alive(box.get());
    box->exec();
    if (!alive) {
        (void)box.release();
        return {};
    }
    const QAbstractButton* clicked = box->clickedButton();
    return clicked ? clicked->objectName() : QString();
}

QPushButton* PlainMessageBox::addActButtons(const QString& act, const QString& actName)
{
    QPushButton* acting = addButton(act, QMessageBox::DestructiveRole);
    QPushButton* cancel = addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    acting->setObjectName(actName);
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    setDefaultButton(cancel);
    setEscapeButton(cancel);
    return acting;
}

void PlainMessageBox::openToAct(PlainMessageBox* box, const QString& act, const QString& actName,
                                std::function<void(bool acted)> answered)
{
    QPushButton* acting = box->addActButtons(act, actName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, box,
            [box, acting, answered = std::move(answered)] { answered(box->clickedButton() == acting); });
    box->open();
}

bool PlainMessageBox::askToAct(std::unique_ptr<PlainMessageBox> box, const QString& act,
                               const QString& actName)
{
    box->addActButtons(act, actName);
    box->show();
    box->raise();
    box->activateWindow();
    return ask(std::move(box)) == actName;
}

void PlainMessageBox::setInformativeText(const QString& text)
{
    QMessageBox::setInformativeText(text);
    makePlain(*this);
    copyWhole();
    if (isVisible())
        fitShown();
}

void PlainMessageBox::setInformativeLine(std::function<QString(const QString&)> sentence, const QString& name)
{
    m_lineSentence = std::move(sentence);
    m_lineName = name;
    setInformativeText(m_lineSentence(m_lineName));
    // The box sizes itself to an unwrapped label's whole line, as far as the screen allows.
    if (auto* line = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        line->setWordWrap(false);
        line->setToolTip(PlainText::toolTip(name));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    if (isVisible())
        fitLine();
}

void PlainMessageBox::makePlain(QMessageBox& box)
{
    // Set again, QMessageBox lays out a shown box anew: only when it changes.
    if (box.textFormat() != Qt::PlainText)
        box.setTextFormat(Qt::PlainText);
    // The informative label is made on demand and keeps Qt's automatic format: each label
    // is set again, whatever set its text.
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->pixmap().isNull()) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(label->textInteractionFlags() &
                                           ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
            // Selectable here or in some styles: a name copied from it is the name alone.
            PlainCopy::install(label);
        }
    }
}

void PlainMessageBox::copyWhole()
{
    for (size_t k = 0; k < std::size(m_fitted); ++k) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(m_fitted[k].labelName))) {
            PlainCopy::install(label, [this, k] { return wholeText(k); });
        }
    }
}

QString PlainMessageBox::wholeText(size_t fitted) const
{
    const FittedText& text = m_fitted[fitted];
    const auto* label = findChild<QLabel*>(QString::fromLatin1(text.labelName));
    if (label == nullptr)
        return {};
    if (m_lineSentence && label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
        return m_lineSentence(m_lineName);
    // Cut by `fitNames` unless something set it since.
    return !text.shown.isEmpty() && label->text() == text.shown ? text.full : label->text();
}

void PlainMessageBox::showEvent(QShowEvent* event)
{
    makePlain(*this);
    fitNames();
    reserveTitleRoom();
    QMessageBox::showEvent(event);
    fitShown();
    placeOnScreen();
}

void PlainMessageBox::placeOnScreen()
{
    // Qt placed the box (centred on its window or screen) from its size before it was
    // fitted: placed again for the size it is shown at, before the window manager sees it,
    // and kept on the screen with room for a frame around it.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) {
        return;
    }
    const QRect available = shown->availableGeometry();
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over && over->isVisible() ? over->frameGeometry() : available;
    QPoint at = area.center() - QPoint(width() / 2, height() / 2);
    const int sideRoom = frameRoomAcross / 2;
    const int topRoom = frameRoomDown / 2;
    at.setX(std::clamp(at.x(), available.left() + sideRoom,
                       std::max(available.left() + sideRoom, available.right() + 1 - sideRoom - width())));
    at.setY(std::clamp(at.y(), available.top() + topRoom,
                       std::max(available.top() + topRoom, available.bottom() + 1 - sideRoom - height())));
    move(at);
}

bool PlainMessageBox::event(QEvent* event)
{
    if (event->type() != QEvent::LayoutRequest || !isVisible())
        return QMessageBox::event(event);
    // A shown box is not sized anew from QMessageBox's own limits, which a long text takes
    // to the screen's whole width: for a moment that size would reach the window manager,
    // which may move the box to keep it on the screen. It keeps its width within ours and
    // takes the height its texts need.
    const bool handled = QDialog::event(event);
    fitShown();
    if (QLayout* box = layout()) {
        const QSize largest = largestOn(screen());
        const int wide = std::min(std::max(width(), box->totalMinimumSize().width()), largest.width());
        const int high = std::min(box->hasHeightForWidth() ? box->totalHeightForWidth(wide)
                                                           : box->totalSizeHint().height(),
                                  largest.height());
        if (size() != QSize(wide, high))
            setFixedSize(wide, high);
    }
    return handled;
}

void PlainMessageBox::fitShown()
{
    fitNames();
    fitTitle();
    fitScreen();
    // The line last, cut to the width the box kept.
    fitLine();
}

QSize PlainMessageBox::largestOn(const QScreen* screen)
{
    const QScreen* shown = screen ? screen : QGuiApplication::primaryScreen();
    const QRect available = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    // A screen too small for a frame still shows what it can.
    return {std::max(available.width() / 2, available.width() - frameRoomAcross),
            std::max(available.height() / 2, available.height() - frameRoomDown)};
}

QString PlainMessageBox::fitWords(const QString& text, const QFontMetrics& metrics, int room)
{
    // A wrapped label breaks lines between words only: a word wider than its room (a long
    // name or path) would push the box off the screen or run out of it.
    QString out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        out +=
            metrics.horizontalAdvance(word) > room ? metrics.elidedText(word, Qt::ElideMiddle, room) : word;
        qsizetype next = end;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        out += text.mid(end, next - end);
        start = next;
    }
    return out;
}

void PlainMessageBox::fitNames()
{
    QLayout* box = layout();
    if (box == nullptr)
        return;
    // What stands beside the texts on their rows: the margins, and the icon with its gap.
    const QMargins margins = box->contentsMargins();
    int beside = margins.left() + margins.right();
    const auto* icon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (icon != nullptr && !icon->isHidden())
        beside += icon->sizeHint().width() + style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) +
                  std::max(0, box->spacing());
    for (FittedText& fitted : m_fitted) {
        auto* label = findChild<QLabel*>(QString::fromLatin1(fitted.labelName));
        if (label == nullptr)
            continue;
        // The label's text is the box's own (QMessageBox keeps no copy): what it holds is
        // new unless it is what was shown last.
        if (label->text() != fitted.shown || fitted.shown.isEmpty())
            fitted.full = label->text();
        // Skipped: the one-line informative text, cut by `fitLine`.
        if (fitted.full.isEmpty() ||
            (m_lineSentence && label->objectName() == QLatin1String("qt_msgbox_informativelabel")))
            continue;
        const QMargins own = label->contentsMargins();
        const int room =
            largestOn(screen()).width() - beside - own.left() - own.right() - 2 * label->margin();
        fitted.shown = fitWords(fitted.full, QFontMetrics(label->font()), std::max(1, room));
        if (fitted.shown != label->text())
            label->setText(fitted.shown);
        label->setToolTip(fitted.shown == fitted.full ? QString() : PlainText::toolTip(fitted.full));
    }
}

void PlainMessageBox::fitScreen()
{
    const QSize largest = largestOn(screen());
    if (width() <= largest.width() && height() <= largest.height())
        return;
    const int wide = std::min(width(), largest.width());
    QLayout* box = layout();
    const int high = box != nullptr && box->hasHeightForWidth() ? box->totalHeightForWidth(wide) : height();
    setFixedSize(wide, std::min(high, largest.height()));
    if (box != nullptr)
        box->activate();
}

void PlainMessageBox::reserveTitleRoom()
{
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
    QLayout* box = layout();
    if (buttons == nullptr || box == nullptr)
        return;
    const int wanted = std::min({titleWidth(windowTitle()), widestForTitle, largestOn(screen()).width()});
    // First as wide as the title, then less what the layout puts beside the buttons.
    buttons->setMinimumWidth(wanted);
    box->activate();
    const int beside = box->totalMinimumSize().width() - wanted;
    if (beside > 0) {
        buttons->setMinimumWidth(std::max(0, wanted - beside));
        box->activate();
    }
}

QString PlainMessageBox::shownTitle(const QString& title)
{
    // As Qt's window title on X11 and Wayland: "<title> — <display name>".
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name))
        return title.isEmpty() ? name : title;
    return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
}

int PlainMessageBox::titleWidth(const QString& title)
{
    // On X11 the window manager draws the title in a font of its own that Qt does not know.
    // The bound is the largest of the desktops' usual title fonts: the system font, bold, at
    // 11 points at least (GNOME's default; KDE's, Xfce's and openbox's are smaller), and
    // never less than Qt's own title-bar font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    if (font.pointSizeF() < minimumTitlePoints)
        font.setPointSizeF(minimumTitlePoints);
    QFont qtTitleFont = QApplication::font("QMdiSubWindowTitleBar");
    qtTitleFont.setBold(true);
    const QFontMetrics metrics(font);
    const QString shown = shownTitle(title);
    const int text =
        std::max(metrics.horizontalAdvance(shown), QFontMetrics(qtTitleFont).horizontalAdvance(shown));
    // Beside the title the bar holds the window's icon and up to three buttons, each a
    // square as high as the bar (about one and a half lines), and padding at both ends.
    const int bar = qCeil(1.6 * metrics.height());
    return text + 4 * bar + 2 * metrics.height();
}

void PlainMessageBox::fitLine()
{
    auto* line = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!m_lineSentence || line == nullptr)
        return;
    const QFontMetrics metrics(line->font());
    const int room = line->contentsRect().width();
    QString shown = m_lineSentence(m_lineName);
    if (metrics.horizontalAdvance(shown) > room) {
        // The longest middle cut of the name whose sentence fits.
        int low = 0;
        int high = metrics.horizontalAdvance(m_lineName);
        shown = m_lineSentence(metrics.elidedText(m_lineName, Qt::ElideMiddle, 0));
        while (low < high) {
            const int budget = (low + high + 1) / 2;
            const QString candidate = m_lineSentence(metrics.elidedText(m_lineName, Qt::ElideMiddle, budget));
            if (metrics.horizontalAdvance(candidate) <= room) {
                shown = candidate;
                low = budget;
            } else {
                high = budget - 1;
            }
        }
    }
    if (line->text() == shown)
        return;
    line->setText(shown);
    // One line now, whatever the box measured while it could still wrap.
    QLayout* box = layout();
    if (box != nullptr && box->hasHeightForWidth())
        setFixedSize(width(), box->totalHeightForWidth(width()));
}

void PlainMessageBox::fitTitle()
{
    const int wanted = std::min({titleWidth(windowTitle()), widestForTitle, largestOn(screen()).width()});
    if (width() >= wanted)
        return;
    QLayout* box = layout();
    const int height =
        box != nullptr && box->hasHeightForWidth() ? box->totalHeightForWidth(wanted) : this->height();
    setFixedSize(wanted, height);
}

} // namespace marbletray
