#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;

namespace marbletray {

class LinkStore;

/// The leading part of a note window's header: the note symbol in the note colour and the
/// note's name, cut with an ellipsis. A double click on either opens a popover in which the
/// user renames the note and picks its colour; applying writes the note in the store (only
/// on a real change), updates the header and the window, and tells the note's editor about
/// a new colour with `noteColorChanged`, after the store holds it.
class NoteTitleBarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTitleBarView)

public:
    static constexpr int defaultWidth = 250;
    static constexpr int barHeight = 28;

    /// `noteColor` is the unblended note colour; `noteWindow` is the window to retitle and
    /// recolour. Neither the store nor the window is owned.
    NoteTitleBarView(const QString& noteName, const QColor& noteColor, const QUuid& noteId,
                     LinkStore* linkStore, QWidget* noteWindow, QWidget* parent = nullptr);

    /// The colour of a note's colour key: its palette colour, yellow when absent or unknown.
    static QColor noteColor(const std::optional<QString>& key);
    /// A note window's background for a note colour: the colour blended 0.75 toward
    /// `windowBackground`.
    static QColor panelBackground(const QColor& noteColor, const QColor& windowBackground);
    /// Fills `window` with the background of `noteColor` over the palette's window colour.
    static void paintNoteBackground(QWidget* window, const QColor& noteColor);

    /// The popover for the note as the store holds it now; nothing when the store or the
    /// note is gone.
    void showEditPopover();
    /// Applies a name and a colour key from the popover. A blank name keeps the stored name;
    /// names are compared as Unicode text (canonically equivalent names are equal).
    void applyChanges(const QString& name, const QString& colorKey);

    /// Shows another note (one that took the place of a removed note) under `name`.
    void showNote(const QUuid& noteId, const QString& name);

    QString name() const { return m_name; }
    QColor iconColor() const { return m_iconColor; }
    QLabel* titleField() const { return m_titleField; }
    QLabel* iconView() const { return m_iconView; }
    /// The open popover, or null.
    QWidget* editPopover() const { return m_popover; }

    QSize sizeHint() const override { return {defaultWidth, barHeight}; }
    QSize minimumSizeHint() const override { return {48, barHeight}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setName(const QString& name);
    void setIconColor(const QColor& color);

    QLabel* m_iconView = nullptr;
    QLabel* m_titleField = nullptr;
    QUuid m_noteId;
    QPointer<LinkStore> m_linkStore;
    QPointer<QWidget> m_noteWindow;
    QPointer<QWidget> m_popover;
    QString m_name;
    QColor m_iconColor;
};

} // namespace marbletray
