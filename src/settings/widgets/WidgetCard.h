#pragma once

#include "settings/widgets/WidgetReorderItem.h"
#include "settings/widgets/WidgetServices.h"

#include <QPointer>
#include <QVariantAnimation>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace marbletray {

class SwitchButton;

/// The card of one widget in the card list: a drag handle, the icon and title (a button that
/// opens or closes the card), the enable switch and a chevron; while open, the widget's
/// option panel below. The panel is made on first opening and kept while the card is closed,
/// so a field it holds is never rebuilt. Updated in place from its service's signals.
class WidgetCard final : public WidgetReorderItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetCard)

public:
    WidgetCard(WidgetType kind, const WidgetServices& services, WidgetReorderController& reorder,
               QWidget* parent = nullptr);

    SwitchButton* enableSwitch() const { return m_switch; }
    QToolButton* titleButton() const { return m_titleButton; }
    QToolButton* chevronButton() const { return m_chevron; }
    bool isExpanded() const { return m_expanded; }
    /// Whether the panel is still opening or closing (0.2 s, eased in and out).
    bool isRevealing() const;
    static constexpr int revealMs = 200;
    /// Opens or closes the card; the host keeps at most one open.
    void setExpanded(bool expanded);
    /// The option panel shown while open (taken over); null when none was made.
    QWidget* panel() const { return m_panel; }
    void setPanel(QWidget* panel);
    void refresh();

Q_SIGNALS:
    /// The title or the chevron was clicked.
    void toggleRequested(WidgetType kind);
    void enableToggled(WidgetType kind, bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawChevron();

    WidgetServices m_services;
    QLabel* m_handle;
    QToolButton* m_titleButton;
    SwitchButton* m_switch;
    QToolButton* m_chevron;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_panel;
    bool m_expanded = false;
    QVariantAnimation m_reveal;
};

} // namespace marbletray
