#include "platform/desktop/PlainMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>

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

void PlainMessageBox::setInformativeText(const QString& text)
{
    QMessageBox::setInformativeText(text);
    makePlain(*this);
    if (isVisible())
        fitTitle();
}

void PlainMessageBox::makePlain(QMessageBox& box)
{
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
    QMessageBox::showEvent(event);
    fitTitle();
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
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A frame holds the window icon and three buttons (minimise, maximise, close) beside the
    // title, each about a line high and square, with some padding around them.
    const int frameRoom = 6 * metrics.height();
    return metrics.horizontalAdvance(shownTitle(title)) + frameRoom;
}

void PlainMessageBox::fitTitle()
{
    int wanted = titleWidth(windowTitle());
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    if (width() >= wanted)
        return;
    QLayout* box = layout();
    const int height = box != nullptr && box->hasHeightForWidth() ? box->totalHeightForWidth(wanted) : this->height();
    setFixedSize(wanted, height);
}

} // namespace marbletray
