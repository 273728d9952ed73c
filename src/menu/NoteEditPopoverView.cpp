/*
 * Builds the name field above the colour grid and passes edits to one callback. Return in the
 * field reaches saveName and a pick in the grid reaches pickColor; both send a name together with
 * a colour key, and m_colorKey carries the last pick over to a later save of the name.
 */
#include "menu/NoteEditPopoverView.h"

#include "views/ColorGridView.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace marbletray {

NoteEditPopoverView::NoteEditPopoverView(const QString& name, const QString& colorKey,
                                         std::function<void(const QString&, const QString&)> onSave,
                                         QWidget* parent)
    : QWidget(parent)
    , m_colorKey(colorKey)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("noteEditPopoverView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    m_nameField = new QLineEdit(name, this);
    m_nameField->setObjectName(QStringLiteral("nameLineEdit"));
    QFont semibold = m_nameField->font();
    semibold.setPixelSize(13);
    semibold.setWeight(QFont::DemiBold);
    m_nameField->setFont(semibold);
    connect(m_nameField, &QLineEdit::returnPressed, this, &NoteEditPopoverView::saveName);
    layout->addWidget(m_nameField);

    m_colorGrid = new ColorGridView(
        colorKey, [this](const QString& key) { pickColor(key); }, this);
    m_colorGrid->setObjectName(QStringLiteral("colorGridView"));
    layout->addWidget(m_colorGrid, 0, Qt::AlignHCenter);
    // Lets a setFocus on the whole view, as NoteTitleBarView does after showing it, land in the
    // name field.
    setFocusProxy(m_nameField);
}

void NoteEditPopoverView::saveName()
{
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        return;
    }
    if (m_onSave) {
        m_onSave(name, m_colorKey);
    }
}

void NoteEditPopoverView::pickColor(const QString& key)
{
    m_colorKey = key;
    m_colorGrid->setSelectedKey(key);
    // Called last, since the callback may close the popover. A blank name is passed on here, and
    // applyChanges puts the stored one in its place.
    if (m_onSave) {
        m_onSave(m_nameField->text().trimmed(), key);
    }
}

} // namespace marbletray
