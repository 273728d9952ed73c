#pragma once

#include <QWidget>

namespace marbletray {

/// The network meter's options: its caption only; the meter has no option besides its
/// switches, which the pane's card holds.
class NetworkPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkPanel)

public:
    explicit NetworkPanel(QWidget* parent = nullptr);
};

} // namespace marbletray
