#pragma once

#include <QAbstractButton>

class QLabel;

namespace marbletray {

/// A selectable card of one display style: a live preview of the menu row (which takes no
/// clicks), framed 240 points wide and cut at its right end, and a selection mark. The whole
/// card is the button. It keeps no choice: the host marks it with `setSelected`.
class WidgetStyleCard final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetStyleCard)

public:
    static constexpr int previewWidth = 240;

    /// Takes `preview` over. `backdrop` puts a faint rounded field behind a preview that
    /// paints no background of its own.
    WidgetStyleCard(QWidget* preview, bool backdrop, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool hasBackdrop() const { return m_backdrop; }
    QWidget* preview() const { return m_preview; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMark();

    QWidget* m_frame = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_mark = nullptr;
    bool m_backdrop = false;
    bool m_selected = false;
};

} // namespace marbletray
