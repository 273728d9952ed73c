#pragma once

#include <QMessageBox>
#include <QSize>

#include <functional>
#include <memory>

class QFontMetrics;
class QScreen;

namespace marbletray {

/// The one message box of the program: every text it shows (the message, the informative
/// text, the details) is plain text. `QMessageBox` reads its informative text as rich text
/// whatever `setTextFormat` says, so a file name or an error text could otherwise draw
/// headings and images, or hand a link to the desktop.
///
/// Whatever it names, the box stays on its screen with a window manager's frame around it,
/// and its texts and buttons stay inside it: a name set into a sentence (isolated, as
/// `Sentence` sets it) that cannot fit a line is cut in the middle, the whole text being the
/// tool tip of the text that shows it.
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
    /// Sets the informative text to `sentence(name)` on one line: a path in it is never
    /// broken at its slashes as a wrapped label breaks it. Only when the line is wider than
    /// the box can grow is `name` cut in the middle; the whole name is the line's tool tip,
    /// and the line can be selected.
    void setInformativeLine(std::function<QString(const QString&)> sentence, const QString& name);

    /// Shows `box` modally until it is answered and returns the object name of the button
    /// clicked: empty when none was, or when the box's parent went meanwhile and took the box
    /// along. The only way a box is run: one on the stack would then be deleted twice.
    static QString ask(std::unique_ptr<QMessageBox> box);
    /// Asks with `box`, given a button `act` (named `actName`) that does what it asks and a
    /// Cancel button, and answers whether `act` was clicked. Return and Escape both cancel:
    /// the act is never what a key does.
    static bool askToAct(std::unique_ptr<PlainMessageBox> box, const QString& act, const QString& actName);
    /// The same without waiting: opens `box` (deleted once closed) modal to its window, and
    /// `answered` runs once it is answered, with whether `act` was clicked.
    static void openToAct(PlainMessageBox* box, const QString& act, const QString& actName,
                          std::function<void(bool acted)> answered);

    /// Makes every text label of `box` plain text without links.
    static void makePlain(QMessageBox& box);

    /// The title as the window manager shows it: the program's name follows the title.
    static QString shownTitle(const QString& title);
    /// The width a window needs for `title` to be drawn whole in its frame: the title as
    /// the window manager shows it, in a bound of the desktops' title fonts (bold, 11 points
    /// at least), with room for the frame's icon and buttons beside it.
    static int titleWidth(const QString& title);
    /// The smallest size in points taken for the window manager's title font.
    static constexpr qreal minimumTitlePoints = 11.0;
    /// Room left on the screen around a box for a window manager's frame: borders and title
    /// bar, in pixels across and down.
    static constexpr int frameRoomAcross = 48;
    static constexpr int frameRoomDown = 96;
    /// The widest a box grows for its title alone; a longer title is the window manager's to
    /// cut (the box's own text says the same, whole or cut in the middle).
    static constexpr int widestForTitle = 640;
    /// The widest and highest a box may be on `screen`: the screen less room for a frame.
    static QSize largestOn(const QScreen* screen);
    /// `text` with every word (a run without spaces) wider than `room` cut in the middle.
    static QString fitWords(const QString& text, const QFontMetrics& metrics, int room);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Adds the button `act` named `actName` and a Cancel button, which Return and Escape
    /// click; returns `act`'s button.
    QPushButton* addActButtons(const QString& act, const QString& actName);
    /// Gives the button row a minimum width that makes the box as wide as its title needs,
    /// before Qt sizes the box from its layout when it is shown: the box then gets one size
    /// before the window manager maps it. A size changed after that races the window
    /// manager's own placement, which may keep the first one.
    void reserveTitleRoom();
    /// Widens a box narrower than its title (Qt sizes it from its texts and buttons only,
    /// with a title allowance too small for a window manager's frame).
    void fitTitle();
    /// Cuts the name of the one-line informative text to the width the box was given.
    void fitLine();
    /// Cuts in the middle each name of the message and the informative text that is wider
    /// than the widest line the box can give it.
    void fitNames();
    /// Keeps the box within `largestOn` its screen.
    void fitScreen();
    /// What a shown box does after Qt sized it: the line, the title, the screen.
    void fitShown();
    /// Centres the box, as Qt does, for the size it is shown at, within its screen.
    void placeOnScreen();
    /// Makes a copy from each text label take the text whole, where it shows it cut.
    void copyWhole();
    /// The whole text of the label of `m_fitted[fitted]`, as it is now.
    QString wholeText(size_t fitted) const;

    /// The whole text of a label that `fitNames` may cut, and what it shows.
    struct FittedText
    {
        const char* labelName;
        QString full;
        QString shown;
    };
    FittedText m_fitted[2] = {{"qt_msgbox_label", {}, {}}, {"qt_msgbox_informativelabel", {}, {}}};
    std::function<QString(const QString&)> m_lineSentence;
    QString m_lineName;
};

} // namespace marbletray
