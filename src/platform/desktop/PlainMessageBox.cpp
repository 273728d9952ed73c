#include "platform/desktop/PlainMessageBox.h"

#include "platform/look/PlainText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QtMath>

#include <algorithm>

namespace marbletray {

PlainMessageBox::PlainMessageBox(Icon icon, const QString& title, const QString& text,
                                 StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    setTextFormat(Qt::PlainText);
    makePlain(*this);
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

void PlainMessageBox::setInformativeText(const QString& text)
{
    QMessageBox::setInformativeText(text);
    makePlain(*this);
    if (isVisible())
        fitTitle();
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
        }
    }
}

void PlainMessageBox::showEvent(QShowEvent* event)
{
    makePlain(*this);
    reserveTitleRoom();
    QMessageBox::showEvent(event);
    fitLine();
    fitTitle();
}

void PlainMessageBox::reserveTitleRoom()
{
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
    QLayout* box = layout();
    if (buttons == nullptr || box == nullptr)
        return;
    int wanted = titleWidth(windowTitle());
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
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
    int wanted = titleWidth(windowTitle());
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    if (width() >= wanted)
        return;
    QLayout* box = layout();
    const int height =
        box != nullptr && box->hasHeightForWidth() ? box->totalHeightForWidth(wanted) : this->height();
    setFixedSize(wanted, height);
}

} // namespace marbletray
