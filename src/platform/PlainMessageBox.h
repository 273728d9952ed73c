#pragma once

#include <QMessageBox>

namespace marbletray {

/// The one message box of the program: every text it shows (the message, the informative
/// text, the details) is plain text. `QMessageBox` reads its informative text as rich text
/// whatever `setTextFormat` says, so a file name or an error text could otherwise draw
/// headings and images, or hand a link to the desktop.
class PlainMessageBox final : public QMessageBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainMessageBox)

public:
    PlainMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons = NoButton,
                    QWidget* parent = nullptr);
    ~PlainMessageBox() override;

    /// Sets the informative text, shown as plain text.
    void setInformativeText(const QString& text);

    /// Makes every text label of `box` plain text without links.
    static void makePlain(QMessageBox& box);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace marbletray
