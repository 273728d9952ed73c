#pragma once

#include <QAbstractButton>

class QLabel;

namespace marbletray {

/// A selectable card showing a live preview of a menu row in one display style: the
/// preview (240 points wide, cut off beyond), then a mark, ringed in the accent colour while
/// selected. The whole card is the button: the preview takes no clicks of its own.
class WidgetStyleCard final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetStyleCard)

public:
    static constexpr int previewWidth = 240;

    /// Takes over `preview`; `neutralBackdrop` puts a faint rounded backdrop behind it (for
    /// rows that paint no background of their own).
    WidgetStyleCard(QWidget* preview, bool neutralBackdrop, QWidget* parent = nullptr);

    QWidget* preview() const { return m_preview; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawMark();

    QWidget* m_preview;
    QLabel* m_mark;
    bool m_selected = false;
};

} // namespace marbletray
