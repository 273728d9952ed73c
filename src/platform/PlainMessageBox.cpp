/*
 * Keeps the labels of a message box on plain text, without active links. Construction,
 * setInformativeText and showing all go through makePlain, which can be repeated without harm.
 */
#include "platform/PlainMessageBox.h"

#include <QLabel>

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
}

void PlainMessageBox::makePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The informative label is made on demand and keeps Qt's automatic format: each label
    // is set again, whatever set its text.
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // A label that holds a picture, such as the icon, is left alone.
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
    // Catches labels made or reset since the last pass, for instance by setInformativeText called
    // through a QMessageBox pointer, which is not virtual and bypasses the one here.
    makePlain(*this);
    QMessageBox::showEvent(event);
}

} // namespace marbletray
