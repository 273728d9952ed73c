/*
 * Builds the menu's bottom row from three pills that differ in symbol, text, tint and action. The
 * constructor lays them out from left to right and hands the callbacks over; addButton() does the
 * shared work of looking up the texts, making the pill and wiring its click. A click closes the
 * menus before it runs the stored action.
 */
#include "menu/BottomRowView.h"

#include "menu/BottomRowButton.h"
#include "menu/MenuRowHost.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"

#include <QHBoxLayout>
#include <QPointer>

namespace marbletray {

BottomRowView::BottomRowView(std::function<void()> onBriskAdd, std::function<void()> onBriskNote,
                             std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomRowView"));
    auto* layout = new QHBoxLayout(this);
    // The 2 above and below plus the button height of 26 make up the rowHeight of 30.
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(6);
    BottomRowButton* add =
        addButton(QStringLiteral("plus"), "menu.newLinkShort", palette().color(QPalette::Highlight),
                  "menu.briskAdd", std::move(onBriskAdd));
    add->setObjectName(QStringLiteral("briskAddBottomRowButton"));
    layout->addWidget(add, 0, Qt::AlignVCenter);
    BottomRowButton* note =
        addButton(QStringLiteral("note.text"), "menu.newNoteShort",
                  Palette::system(Palette::SystemColor::Orange), "menu.briskNote", std::move(onBriskNote));
    note->setObjectName(QStringLiteral("briskNoteBottomRowButton"));
    layout->addWidget(note, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and pushes the settings pill to the right edge; the fixed
    // spacing after it stays even when no width is spare.
    layout->addStretch(1);
    layout->addSpacing(4);
    BottomRowButton* settings = addButton(QStringLiteral("gearshape"), nullptr, Palette::secondaryLabel(),
                                          "menu.settings", std::move(onSettings));
    settings->setObjectName(QStringLiteral("settingsBottomRowButton"));
    layout->addWidget(settings, 0, Qt::AlignVCenter);
}

QSize BottomRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight};
}

BottomRowButton* BottomRowView::addButton(const QString& systemName, const char* labelKey, const QColor& tint,
                                          const char* toolTipKey, std::function<void()> action)
{
    // A null key makes an icon-only pill, which also gets the narrower side padding.
    const QString label = labelKey != nullptr ? qtTrId(labelKey) : QString();
    auto* button = new BottomRowButton(systemName, label, tint, this);
    button->setToolTip(qtTrId(toolTipKey));
    // Without a text the button has set no accessible name for itself, so the tooltip serves as
    // one for screen readers.
    if (label.isEmpty())
        button->setAccessibleName(button->toolTip());
    connect(button, &BottomRowButton::clicked, this, [this, action = std::move(action)] {
        // The menu goes first, so that what the action opens is not covered by it.
        MenuRowHost::closeMenus(this);
        // Calling an empty std::function throws, so a pill without an action only closes the menu.
        if (action)
            action();
    });
    return button;
}

} // namespace marbletray
