#pragma once

#include <QAbstractButton>
#include <QColor>

namespace marbletray {

/// A small pill of the menu's bottom row: a symbol, optionally a text after it, on a
/// rounded background that darkens while the pointer is over it. Takes no focus.
class BottomRowButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomRowButton)

public:
    static constexpr int buttonHeight = 26;

    /// `label` is a text already looked up (empty: icon only); an invalid `tint` draws the
    /// icon in the text colour.
    BottomRowButton(const QString& systemName, const QString& label, const QColor& tint,
                    QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    /// Side padding: 10 with a text, 7 without.
    int sidePadding() const { return m_label.isEmpty() ? 7 : 10; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemName;
    QString m_label;
    QColor m_tint;
    bool m_hovered = false;
};

} // namespace marbletray
