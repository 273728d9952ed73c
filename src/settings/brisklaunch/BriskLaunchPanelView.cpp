/*
 * Turns gestures on the slot tiles into calls on the shared brisk-launch manager, and feeds the
 * manager's changes back to the tiles. Drops, moves and removals go straight to the manager;
 * adding an application or adding or editing a web link goes through a dialog first. Both dialogs
 * work from a copy of what the slot held at opening, and the commit compares that copy with the
 * slot's present content before it writes. The pointers to the open dialogs also serve as the lock
 * against opening a second one.
 */
#include "settings/brisklaunch/BriskLaunchPanelView.h"

#include "launch/BriskLaunchManager.h"
#include "launch/WebSlotAddress.h"
#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "settings/brisklaunch/BriskLaunchSlotView.h"
#include "settings/brisklaunch/DesktopAppChooser.h"
#include "views/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log briskLaunchPanelViewLog("BriskLaunch");

QLabel* captionLabel(const QString& key, const QString& objectName, QWidget* parent)
{
    QLabel* label = TextStyles::secondaryLabel(Strings::text(key), TextStyles::Style::Caption, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// The path is trimmed for this test alone; the link goes into its section with the path as stored.
bool isHttpLink(const LinkItem& item)
{
    return item.type == LinkType::Url && WebSlotAddress::isWebAddress(item.path.trimmed());
}

// Two passes over the same items: the first gathers the links lying directly here, the second
// descends into the groups. A group's own section thus precedes those of its subgroups, even where
// a subgroup stands before a link. A top-level link, a group Work with a link and a group Docs
// with a link inside Work give the ids "·root", "Work" and "Work▸Docs".
void walk(const std::vector<LinkItem>& items, const QStringList& path,
          std::vector<BriskLaunchLinkSection>& sections)
{
    BriskLaunchLinkSection section;
    for (const LinkItem& item : items) {
        if (isHttpLink(item))
            section.links.push_back(item);
    }
    // A group without web links of its own gets no section, yet its subgroups are still visited:
    // if Work holds just Docs, the result is "Work▸Docs" alone.
    if (!section.links.empty()) {
        if (path.isEmpty()) {
            section.id = QStringLiteral("·root");
        } else {
            section.id = path.join(QStringLiteral("▸"));
            section.title = path.join(QStringLiteral(" ▸ "));
        }
        sections.push_back(std::move(section));
    }
    for (const LinkItem& item : items) {
        if (item.children)
            walk(*item.children, path + QStringList{item.name}, sections);
    }
}

/// Same content, whatever the record's id.
bool sameContent(BriskLaunchApp a, const BriskLaunchApp& b)
{
    // `a` is a copy, so it can take over b's id; what the comparison then finds different lies in
    // the other fields.
    a.id = b.id;
    return a == b;
}

} // namespace

BriskLaunchPanelView::BriskLaunchPanelView(LinkStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_manager(BriskLaunchManager::shared())
{
    setObjectName(QStringLiteral("briskLaunchPanelView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_subtitle = captionLabel(QStringLiteral("brisklaunch.subtitle"),
                              QStringLiteral("briskLaunchSubtitleLabel"), this);
    column->addWidget(m_subtitle);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("briskLaunchSlotsRow"));
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    // A tile widget is 4 pixels wider than its visible square, to make room for the remove badge.
    // A spacing of 12 - 4 = 8 therefore leaves 12 pixels between the squares.
    row->setSpacing(12 - BriskLaunchSlotView::overhang);
    for (int i = 0; i < BriskLaunchManager::maxSlots; ++i) {
        // m_tiles has five places while this loop runs to maxSlots, so the two have to change
        // together.
        auto* tile = new BriskLaunchSlotView(i, m_manager.apps()[size_t(i)], m_manager, m_row);
        m_tiles[size_t(i)] = tile;
        row->addWidget(tile, 0, Qt::AlignVCenter);
        // Drops arrive already queued by the tile; clicks open one sheet or chooser.
        connect(tile, &BriskLaunchSlotView::appDropped, this,
                [this, i](const QUrl& file) { m_manager.setApp(i, file); });
        // A drop carries an address but no name, so the name is passed empty.
        connect(tile, &BriskLaunchSlotView::webDropped, this,
                [this, i](const QString& address) { m_manager.setWebLink(i, QString(), address); });
        // The signal comes from the tile that was dropped on: `source` is where the content comes
        // from, `i` where it goes.
        connect(tile, &BriskLaunchSlotView::moveRequested, this,
                [this, i](int source) { m_manager.moveApp(source, i); });
        connect(tile, &BriskLaunchSlotView::removeRequested, this, [this, i] { m_manager.removeApp(i); });
        connect(tile, &BriskLaunchSlotView::addWebRequested, this, [this, i] { openWebSheet(i); });
        connect(tile, &BriskLaunchSlotView::editRequested, this, [this, i] { openWebSheet(i); });
        connect(tile, &BriskLaunchSlotView::addAppRequested, this, [this, i] { openAppChooser(i); });
    }
    row->addStretch(1);
    column->addWidget(m_row);
    m_hint =
        captionLabel(QStringLiteral("brisklaunch.webHint"), QStringLiteral("briskLaunchHintLabel"), this);
    column->addWidget(m_hint);

    connect(&m_manager, &BriskLaunchManager::appsChanged, this, &BriskLaunchPanelView::refreshSlots);
    connect(&m_manager, &BriskLaunchManager::isEnabledChanged, this, &BriskLaunchPanelView::refreshEnabled);
    // The signal reports later changes; this call sets the visibility to begin with.
    refreshEnabled();
}

BriskLaunchPanelView::~BriskLaunchPanelView() = default;

std::vector<BriskLaunchLinkSection> BriskLaunchPanelView::groupedURLLinks(const std::vector<LinkItem>& links)
{
    std::vector<BriskLaunchLinkSection> sections;
    walk(links, {}, sections);
    return sections;
}

// The null result doubles as the range check of openWebSheet and openAppChooser, which index the
// manager's slots right after it.
BriskLaunchSlotView* BriskLaunchPanelView::tile(int index) const
{
    if (index < 0 || index >= BriskLaunchManager::maxSlots)
        return nullptr;
    return m_tiles[size_t(index)];
}

void BriskLaunchPanelView::refreshSlots()
{
    // In place: a tile may hold the focus or be the source of a running drag.
    for (int i = 0; i < BriskLaunchManager::maxSlots; ++i)
        m_tiles[size_t(i)]->setApp(m_manager.apps()[size_t(i)]);
}

// Rejecting the open dialogs as the widget is switched off keeps them from writing to slots that
// are no longer on view. The subtitle stays visible.
void BriskLaunchPanelView::refreshEnabled()
{
    const bool enabled = m_manager.isEnabled();
    m_row->setVisible(enabled);
    m_hint->setVisible(enabled);
    if (!enabled) {
        if (m_webSheet)
            m_webSheet->reject();
        if (m_appChooser)
            m_appChooser->reject();
    }
}

// The slot's content at this moment decides between adding and editing, which is why both tile
// signals lead here. A call while either dialog still exists is dropped.
void BriskLaunchPanelView::openWebSheet(int index)
{
    if (!m_manager.isEnabled() || !tile(index) || m_webSheet || m_appChooser)
        return;
    std::optional<BriskLaunchApp> existing = m_manager.apps()[size_t(index)];
    // Only a web slot is edited; the sheet adds to an empty slot.
    if (existing && !existing->isWeb())
        return;
    // Kept as the reference for commitWebSheet, which writes if the slot still equals this copy.
    m_webSheetSlot = BriskLaunchWebSheet{index, existing};
    auto* sheet = new BriskLaunchAddWebView(existing, groupedURLLinks(m_store.links()), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_webSheet = sheet;
    connect(sheet, &BriskLaunchAddWebView::committed, this, &BriskLaunchPanelView::commitWebSheet);
    // Emitted on accept and on reject alike, so the remembered slot is dropped however the sheet
    // ends.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_webSheet == sheet)
            m_webSheetSlot.reset();
    });
    sheet->open();
}

void BriskLaunchPanelView::commitWebSheet(const BriskLaunchAddWebView::Values& values)
{
    if (!m_webSheet || !m_webSheetSlot)
        return;
    const BriskLaunchWebSheet opened = *m_webSheetSlot;
    const std::optional<BriskLaunchApp>& current = m_manager.apps()[size_t(opened.index)];
    // The sheet edits what the slot held when it opened; if that changed meanwhile (a drop,
    // a sync), the newer content stays and the sheet says so.
    if (current != opened.existing) {
        briskLaunchPanelViewLog.info("BriskLaunch slot %ld changed while its sheet was open: nothing written",
                                     opened.index);
        m_webSheet->showSlotChanged();
        return;
    }
    // Built for the comparison below; the write passes the values themselves. Without a record
    // nothing is written, and the sheet closes all the same.
    const std::optional<BriskLaunchApp> record =
        BriskLaunchManager::webLinkRecord(values.name, values.urlString, values.faviconData, values.glyph,
                                          values.bgColorKey, values.bypassFavicon);
    // An unchanged link is no edit: nothing saved, no settings date stamped.
    if (record && !(current && sameContent(*record, *current)))
        m_manager.setWebLink(opened.index, values.name, values.urlString, values.faviconData, values.glyph,
                             values.bgColorKey, values.bypassFavicon);
    m_webSheet->accept();
}

// No member remembers the slot here: the lambda carries the index and the content at opening by
// value to commitApp.
void BriskLaunchPanelView::openAppChooser(int index)
{
    if (!m_manager.isEnabled() || !tile(index) || m_webSheet || m_appChooser)
        return;
    const std::optional<BriskLaunchApp> openedWith = m_manager.apps()[size_t(index)];
    auto* chooser = new DesktopAppChooser(m_manager.desktopApps(), this);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_appChooser = chooser;
    connect(chooser, &DesktopAppChooser::picked, this,
            [this, index, openedWith](const DesktopAppEntry& entry) { commitApp(index, openedWith, entry); });
    chooser->open();
}

void BriskLaunchPanelView::commitApp(int index, const std::optional<BriskLaunchApp>& openedWith,
                                     const DesktopAppEntry& entry)
{
    const std::optional<BriskLaunchApp>& current = m_manager.apps()[size_t(index)];
    // A slot that was filled, emptied or replaced since the chooser opened keeps its newer
    // content.
    if (current != openedWith) {
        briskLaunchPanelViewLog.info(
            "BriskLaunch slot %ld changed while the chooser was open: nothing written", index);
        return;
    }
    if (current && current->bundleIdentifier == entry.id)
        return;
    // The same road as a desktop entry dropped from the file manager.
    m_manager.setApp(index, QUrl::fromLocalFile(entry.filePath));
}

} // namespace marbletray
