#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

#include <QFrame>

namespace marbletray {

/// A plain button showing the host's label and a small down triangle; a click opens the
/// host's content in a pop-up frame below it. Only a dismissal of the pop-up (a click
/// outside it, Escape) closes it: a choice made in the content leaves it open.
class IconPopoverButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconPopoverButton)

public:
    static constexpr int contentPadding = 14;

    /// `label` is shown in the button (owned by it); `content` builds the pop-up's content
    /// each time it opens.
    IconPopoverButton(QWidget* label, std::function<QWidget*()> content, QWidget* parent = nullptr);

    /// Whether the pop-up is shown.
    bool isPopoverShown() const;
    /// The pop-up frame while it is shown.
    QFrame* popover() const { return m_popover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPopover();

    QWidget* m_label;
    std::function<QWidget*()> m_content;
    QPointer<QFrame> m_popover;
};

} // namespace marbletray
