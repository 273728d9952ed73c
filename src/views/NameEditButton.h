#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace marbletray {

class HoverFade;

/// An in-place rename control: the name in large bold type and a pencil; a click asks
/// the host to prepare the edited text, then opens a pop-up with a field and a confirm
/// button. Return and the button share one guard (some text besides blanks) and confirm
/// once. It writes nothing itself: the edited text is the host's, the save is the host's.
class NameEditButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameEditButton)

public:
    static constexpr int fieldWidth = 220;
    static constexpr int popoverPadding = 12;
    static constexpr int horizontalPadding = 8;
    static constexpr int fixedHeight = 34;

    NameEditButton(const QString& displayName, std::function<void()> onOpen, std::function<void()> onSave,
                   QWidget* parent = nullptr);

    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString& name);
    /// The edited text (the host prepares it in `onOpen` and reads it in `onSave`).
    QString editingName() const { return m_editingName; }
    void setEditingName(const QString& name);
    /// Whether the edited text may be saved: not empty once blanks are trimmed.
    bool canConfirm() const;

    bool isPopoverShown() const;
    /// The hover look (highlight and pencil), fading in and out over 0.12 s.
    const HoverFade& hoverFade() const { return *m_hover; }
    /// The text drawn in the button now: the whole name when it fits, else cut in the
    /// middle, the whole name then in the tool tip.
    QString shownName() const;
    QFrame* popover() const { return m_popover; }
    QLineEdit* nameField() const { return m_field; }
    QToolButton* confirmButton() const { return m_confirm; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void editingNameChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
    /// The whole name's width in the drawn font, rounded up.
    int nameWidth() const;
    void open();
    void confirm();

    QString m_displayName;
    QString m_editingName;
    std::function<void()> m_onOpen;
    std::function<void()> m_onSave;
    HoverFade* m_hover = nullptr;
    QPointer<QFrame> m_popover;
    QPointer<QLineEdit> m_field;
    QPointer<QToolButton> m_confirm;
};

} // namespace marbletray
