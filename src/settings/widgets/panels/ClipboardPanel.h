#pragma once

#include <QWidget>

namespace marbletray {

class ClipboardManager;
class WidgetColorPicker;

/// The clipboard history's options: its caption and, while the widget is on, the icon
/// colour. Follows the service's signals in place and writes only a changed colour.
class ClipboardPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClipboardPanel)

public:
    explicit ClipboardPanel(ClipboardManager& manager, QWidget* parent = nullptr);

private:
    void chooseColor(const QString& key);

    ClipboardManager& m_manager;
    WidgetColorPicker* m_picker = nullptr;
};

} // namespace marbletray
