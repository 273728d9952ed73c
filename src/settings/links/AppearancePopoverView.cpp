/*
 * Builds the controls that suit a link's look and keeps them in step with its stored state. The
 * constructor decides once, from the link it is given, whether the icon grid, the favicon row and
 * the colour controls exist; the pointers of those left out stay null, and setLink() checks them
 * before use. A user's choice goes to the controller, while m_link is replaced only in setLink().
 */
#include "settings/links/AppearancePopoverView.h"

#include "model/LinkItemTables.h"
#include "platform/Strings.h"
#include "platform/look/Symbols.h"
#include "settings/SettingsController.h"
#include "views/ColorGridView.h"
#include "views/IconGridView.h"
#include "views/LinkIconView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace marbletray {
namespace {
QIcon glyph(const QString& symbol, const QColor& color)
{
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, 14, color, 2.0)));
}

// Network links also have the type Url; they are excluded here and so get no favicon row.
bool isWebAddress(const LinkItem& link)
{
    return link.type == LinkType::Url && !link.isNetworkLink();
}
} // namespace

// The controller is kept by reference and used by the callbacks, so it must outlive this view.
AppearancePopoverView::AppearancePopoverView(const LinkItem& link, SettingsController& controller,
                                             QWidget* parent)
    : QWidget(parent)
    , m_link(link)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("appearancePopoverView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // No value means that this link has no choice of symbols, and the grid is not created.
    if (const std::optional<std::vector<IconEntry>> icons = SettingsController::iconChoices(link)) {
        m_iconGrid = new IconGridView(
            *icons, link.sfSymbolName(), [this](const QString& symbol) { m_controller.applyIcon(symbol); },
            this);
        m_iconGrid->setObjectName(QStringLiteral("iconGridView"));
        layout->addWidget(m_iconGrid, 0, Qt::AlignHCenter);
    }
    if (isWebAddress(link)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        m_faviconPreview = new LinkIconView(link, 20, nullptr, this);
        row->addWidget(m_faviconPreview);
        const QColor ink = palette().color(QPalette::ButtonText);
        m_refreshButton = new QPushButton(glyph(QStringLiteral("arrow.clockwise"), ink),
                                          Strings::text(QStringLiteral("edit.refreshIcon")), this);
        m_refreshButton->setObjectName(QStringLiteral("refreshIconButton"));
        // Reads m_link at the time of the click, so the controller gets the link last passed to
        // setLink(), not the one the view was built with.
        connect(m_refreshButton, &QPushButton::clicked, this,
                [this] { m_controller.refetchFavicon(m_link); });
        row->addWidget(m_refreshButton);
        m_removeButton = new QPushButton(glyph(QStringLiteral("xmark.circle"), ink),
                                         Strings::text(QStringLiteral("edit.removeIcon")), this);
        m_removeButton->setObjectName(QStringLiteral("removeIconButton"));
        connect(m_removeButton, &QPushButton::clicked, this, [this] { m_controller.removeFavicon(m_link); });
        row->addWidget(m_removeButton);
        layout->addLayout(row);
    }
    if (SettingsController::canPickColor(link)) {
        // A link without a colour of its own shows the default colour's key as selected.
        m_colorGrid = new ColorGridView(
            link.customIconColor.value_or(SettingsController::defaultColorKey(link)),
            [this](const QString& key) { m_controller.applyColor(key); }, this);
        m_colorGrid->setObjectName(QStringLiteral("colorGridView"));
        layout->addWidget(m_colorGrid, 0, Qt::AlignHCenter);
        m_coloredSwitch = new QCheckBox(Strings::text(QStringLiteral("menu.colored")), this);
        m_coloredSwitch->setObjectName(QStringLiteral("coloredInMenuCheckBox"));
        // `clicked` is the user's: a refresh that sets the box programmatically never acts.
        connect(m_coloredSwitch, &QCheckBox::clicked, this,
                [this](bool checked) { m_controller.setColoredInMenu(checked); });
        layout->addWidget(m_coloredSwitch, 0, Qt::AlignHCenter);
    }
    // Sets what the code above left open: whether the remove button is visible and whether the box
    // is checked.
    setLink(link);
}

void AppearancePopoverView::setLink(const LinkItem& link)
{
    m_link = link;
    if (m_iconGrid) {
        m_iconGrid->setSelectedSymbol(link.sfSymbolName());
    }
    if (m_faviconPreview) {
        m_faviconPreview->setLink(link);
    }
    if (m_removeButton) {
        // Shown only while the link holds favicon data, so the button comes and goes as an icon is
        // found or removed; the refresh button stays.
        m_removeButton->setVisible(link.faviconData.has_value());
    }
    if (m_colorGrid) {
        m_colorGrid->setSelectedKey(link.customIconColor.value_or(SettingsController::defaultColorKey(link)));
    }
    if (m_coloredSwitch) {
        // setChecked() does not emit `clicked`, but it does emit `toggled` on a change; the
        // blocker keeps that from any listener too.
        const QSignalBlocker blocker(m_coloredSwitch);
        m_coloredSwitch->setChecked(SettingsController::coloredInMenu(link));
    }
}

} // namespace marbletray
