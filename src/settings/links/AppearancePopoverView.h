#pragma once

#include "model/LinkItem.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace marbletray {

class ColorGridView;
class IconGridView;
class LinkIconView;
class SettingsController;

/// The look of a group, note or address link: its symbol, the favicon of a web address
/// (search again, remove), its colour and whether its menu entry is drawn in it. Each
/// choice goes to the controller; `setLink` shows a stored result without acting.
class AppearancePopoverView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearancePopoverView)

public:
    AppearancePopoverView(const LinkItem& link, SettingsController& controller, QWidget* parent = nullptr);

    /// Shows the stored state of `link` (the same link, refreshed).
    void setLink(const LinkItem& link);

    IconGridView* iconGrid() const { return m_iconGrid; }
    ColorGridView* colorGrid() const { return m_colorGrid; }
    QCheckBox* coloredInMenuSwitch() const { return m_coloredSwitch; }
    QPushButton* refreshIconButton() const { return m_refreshButton; }
    QPushButton* removeIconButton() const { return m_removeButton; }

private:
    LinkItem m_link;
    SettingsController& m_controller;
    IconGridView* m_iconGrid = nullptr;
    LinkIconView* m_faviconPreview = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    ColorGridView* m_colorGrid = nullptr;
    QCheckBox* m_coloredSwitch = nullptr;
};

} // namespace marbletray
