#pragma once

#include <QWidget>

#include <functional>

namespace marbletray {

class BottomRowButton;

/// The last row of the tray menu: a new-link and a new-note pill on the left, a settings
/// pill on the right. Each pill closes the menu, then runs its action.
class BottomRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomRowView)

public:
    static constexpr int rowHeight = 30;

    BottomRowView(std::function<void()> onBriskAdd, std::function<void()> onBriskNote,
                  std::function<void()> onSettings, QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    BottomRowButton* addButton(const QString& systemName, const char* labelKey, const QColor& tint,
                               const char* toolTipKey, std::function<void()> action);
};

} // namespace marbletray
