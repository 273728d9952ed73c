#pragma once

#include "launch/BriskLaunchApp.h"

#include <QWidget>

#include <vector>

namespace marbletray {

class BriskLaunchIconButton;
class BriskLaunchManager;
class MenuIconCache;

/// The brisk-launch row of the menu: one icon per filled slot, sharing the width of a
/// capsule equally. A click closes the menu and starts the slot's application (by its
/// desktop-file id) or opens its web address (http and https), as the slot holds it at the
/// click; a slot removed meanwhile starts nothing. A slot that cannot start says why in an
/// alert of its own.
class BriskLaunchRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchRowView)

public:
    static constexpr int rowHeight = 44;

    /// `cache` (may be null) keeps the slots' pictures between menus.
    BriskLaunchRowView(const std::vector<BriskLaunchApp>& apps, BriskLaunchManager& manager,
                       MenuIconCache* cache = nullptr, QWidget* parent = nullptr);

    const std::vector<BriskLaunchIconButton*>& buttons() const { return m_buttons; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void launch(const QUuid& slotId);

    BriskLaunchManager& m_manager;
    std::vector<BriskLaunchIconButton*> m_buttons;
};

} // namespace marbletray
