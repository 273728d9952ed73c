#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace marbletray {

/// A 40-px disc of `color` with a white symbol in its middle: the badge at the head of a
/// pop-up panel.
class SymbolBadge final : public QWidget
{
public:
    SymbolBadge(const QColor& color, const QString& symbol, int symbolSize, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_symbol;
    int m_symbolSize;
};

} // namespace marbletray
