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

    /// The title as the window manager shows it: the program's name follows the title.
    static QString shownTitle(const QString& title);
    /// The width a window needs for `title` to be drawn whole in its frame: the title in a
    /// bold title-bar font, with room for the frame's icon and buttons beside it.
    static int titleWidth(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Widens a box narrower than its title (Qt sizes it from its texts and buttons only,
    /// with a title allowance too small for a window manager's frame).
    void fitTitle();
};

} // namespace marbletray
