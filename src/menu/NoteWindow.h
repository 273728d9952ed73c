#pragma once

#include "menu/AuxiliaryWindow.h"

#include <QList>
#include <QPoint>
#include <QUuid>

#include <optional>

class QToolButton;

namespace marbletray {

class LinkStore;
class NoteTitleBarView;
struct LinkItem;

/// The floating window of one note: a frameless tool window with our own header (the note's
/// icon and name, bold, italic, underline and reset buttons, close) above the note's editor.
/// Dragged from its background or header, resized from its edges, both through the window
/// manager. The style buttons take no focus and send their action to the focused widget or
/// the nearest of its parents that answers it; with none, a click does nothing. Escape that
/// no child takes closes the window (the editor saves as it hides). Once a message or
/// question over the window is answered, or a file chooser asked from it closes, the window
/// is active again with the focus where it was.
class NoteWindow final : public AuxiliaryWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteWindow)

public:
    static constexpr int defaultWidth = 420;
    static constexpr int defaultHeight = 380;
    static constexpr int minimumWidth = 220;
    static constexpr int minimumHeight = 180;
    /// The band along the edges that resizes.
    static constexpr int resizeMargin = 5;

    /// `editor` is the note's editor; the window takes it.
    NoteWindow(const LinkItem& note, LinkStore* linkStore, QWidget* editor);

    QUuid noteId() const { return m_noteId; }
    /// Goes on with another note, one that took the place of the removed note the window
    /// showed: its id and name in the header and the window title.
    void showNote(const QUuid& noteId, const QString& name);
    NoteTitleBarView* titleBar() const { return m_titleBar; }
    QWidget* editor() const { return m_editor; }
    /// Sends an editing action (a slot name without arguments, "toggleBold") to the focused
    /// widget or the first of its parents that has it; false when none has.
    bool sendToFocusedEditor(const char* slot);
    /// Offers the style buttons, or not while the note's text cannot be styled.
    void setStyleButtonsEnabled(bool enabled);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* makeStyleButton(const QString& symbol, const char* slot, const QString& tip);
    Qt::Edges edgesAt(const QPoint& position) const;
    /// Activates the window again once the modal window asked over it or from it has closed.
    void takeBackFocus();

    QUuid m_noteId;
    NoteTitleBarView* m_titleBar = nullptr;
    QWidget* m_editor = nullptr;
    QList<QToolButton*> m_styleButtons;
    std::optional<QPoint> m_pressPosition;
    /// Whether a modal window blocks the window, and whether the window is to be active again
    /// once none does.
    bool m_blocked = false;
    bool m_askedFromHere = false;
};

} // namespace marbletray
