#pragma once

#include "settings/widgets/WidgetReorderItem.h"
#include "settings/widgets/WidgetServices.h"

class QLabel;

namespace marbletray {

class HoverFade;

class SwitchButton;

/// The compact row of one widget in the links editor's sidebar: its icon, title and enable
/// switch, and a drag handle that shows while the pointer is over the row. The selected row
/// has an accent background. Tab reaches it, and Space or Return selects it like a click.
/// It is updated in place from its service's signals.
class WidgetSidebarRow final : public WidgetReorderItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetSidebarRow)

public:
    WidgetSidebarRow(WidgetType kind, const WidgetServices& services, WidgetReorderController& reorder,
                     QWidget* parent = nullptr);

    SwitchButton* enableSwitch() const { return m_switch; }
    QLabel* titleLabel() const { return m_title; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHandleVisible() const { return m_handleVisible; }
    /// The drag handle's fade: 0 hidden, 1 shown.
    const HoverFade& handleFade() const { return *m_handleFade; }
    void setHandleVisible(bool visible);
    /// Reads the switch and the icon colour from the service again.
    void refresh();

Q_SIGNALS:
    /// A click on the row (not on its switch).
    void clicked(WidgetType kind);
    void hoverChanged(WidgetType kind, bool entered);
    /// The user flipped the switch to `on`.
    void enableToggled(WidgetType kind, bool on);

protected:
    void clickedOnItem() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void drawHandle();
    /// Moves the focus to the row above or below, or the first or last row.
    void focusSibling(Qt::Key key);

    WidgetServices m_services;
    QLabel* m_icon;
    QLabel* m_title;
    SwitchButton* m_switch;
    QLabel* m_handle;
    bool m_selected = false;
    bool m_handleVisible = false;
    HoverFade* m_handleFade = nullptr;
};

} // namespace marbletray
