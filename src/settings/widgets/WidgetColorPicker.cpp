/*
 * Stacks a caption over a colour grid and hands the caller's callback straight to the grid, so a
 * selection does not pass through this class.
 */
#include "settings/widgets/WidgetColorPicker.h"

#include "views/ColorGridView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

WidgetColorPicker::WidgetColorPicker(const QString& selectedKey,
                                     std::function<void(const QString& key)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("colorPickerWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(qtTrId("edit.color"), this);
    // Plain text keeps a translation that contains markup characters from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    m_grid = new ColorGridView(selectedKey, std::move(onSelect), this);
    m_grid->setObjectName(QStringLiteral("colorGridView"));
    layout->addWidget(m_grid, 0, Qt::AlignHCenter);
}

// Changes only the mark in the grid; the host calls it once the stored key has changed.
void WidgetColorPicker::setSelectedKey(const QString& key)
{
    m_grid->setSelectedKey(key);
}

} // namespace marbletray
