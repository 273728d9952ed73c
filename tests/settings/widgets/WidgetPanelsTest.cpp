/*
 * Checks the panels that widget kinds open in the settings, above all the clipboard panel's colour
 * picker. A click on a swatch must reach the shared clipboard manager, the stored defaults and the
 * sync announcement, while a change made on the manager must move the mark in the existing picker.
 * The tests set up the manager, build the panel, click, then read both sides back.
 */
#include "settings/widgets/WidgetPanels.h"

#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "settings/widgets/WidgetColorPicker.h"
#include "settings/widgets/panels/ClipboardPanel.h"
#include "support/TempEnvironment.h"
#include "views/ColorGridView.h"
#include "widgets/ClipboardManager.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

// Aims at the rectangle the grid itself reports for the key, so the click passes through the
// grid's own hit testing.
void clickSwatch(ColorGridView& grid, const QString& key)
{
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.swatchRect(key).center());
}

class WidgetPanelsTest : public ::testing::Test
{
protected:
    test::TempEnvironment m_env;
};

TEST_F(WidgetPanelsTest, EveryKindButTheSlotsHasAPanelOpeningWithItsCaption)
{
    LinkStore store(Defaults::instance());
    const std::vector<std::pair<WidgetType, const char*>> table{
        {WidgetType::clipboard, "clipboard.subtitle"}, {WidgetType::calendar, "calendar.subtitle"},
        {WidgetType::weather, "weather.subtitle"},     {WidgetType::systemInfo, "systemInfo.subtitle"},
        {WidgetType::network, "network.subtitle"},     {WidgetType::wifi, "wifi.subtitle"},
        {WidgetType::timer, "timer.subtitle"},
    };
    for (const auto& [kind, key] : table) {
        SCOPED_TRACE(WidgetTypes::rawValue(kind).toStdString());
        // The panel is made without a parent, so the unique_ptr has to free it.
        std::unique_ptr<QWidget> panel(makeWidgetPanel(kind, store));
        ASSERT_NE(panel, nullptr);
        auto* subtitle = panel->findChild<QLabel*>(QStringLiteral("subtitleLabel"));
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->text(), qtTrId(key));
        EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
    }
    // The slots kind yields null, which a caller of makeWidgetPanel has to expect.
    EXPECT_EQ(makeWidgetPanel(WidgetType::briskLaunch, store), nullptr);
}

TEST_F(WidgetPanelsTest, ClipboardColourShowsWhileOnAndFollowsTheServiceInPlace)
{
    ClipboardManager& clipboard = ClipboardManager::shared();
    ClipboardPanel panel(clipboard);
    auto* picker = panel.findChild<WidgetColorPicker*>();
    ASSERT_NE(picker, nullptr);
    // The panel is not shown in this test; isVisibleTo tells whether the picker would appear if it
    // were.
    EXPECT_FALSE(picker->isVisibleTo(&panel));

    clipboard.setIsEnabled(true);
    EXPECT_TRUE(picker->isVisibleTo(&panel));
    EXPECT_EQ(picker->grid()->selectedKey(), QStringLiteral("purple"));
    // The same pointer shows that the picker is revealed, not built again.
    EXPECT_EQ(panel.findChild<WidgetColorPicker*>(), picker);

    // A change made elsewhere (an import) moves the mark.
    clipboard.setIconColor(QStringLiteral("green"));
    EXPECT_EQ(picker->grid()->selectedKey(), QStringLiteral("green"));

    clipboard.setIsEnabled(false);
    EXPECT_FALSE(picker->isVisibleTo(&panel));
}

TEST_F(WidgetPanelsTest, AClickOnTheMarkedColourPostsNothing)
{
    ClipboardManager& clipboard = ClipboardManager::shared();
    clipboard.setIsEnabled(true);
    ClipboardPanel panel(clipboard);
    panel.show();
    ColorGridView* grid = panel.findChild<WidgetColorPicker*>()->grid();
    // Both spies start after the widget is switched on, so that change is not counted.
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    QSignalSpy changed(&clipboard, &ClipboardManager::iconColorChanged);

    clickSwatch(*grid, QStringLiteral("purple"));
    EXPECT_EQ(synced.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    // Purple is marked without being stored; clicking it must not turn the default into a stored
    // choice.
    EXPECT_FALSE(
        Defaults::instance().stringValue(QLatin1String(ClipboardManager::baseIconColorKey)).has_value());

    clickSwatch(*grid, QStringLiteral("blue"));
    EXPECT_EQ(clipboard.iconColor(), QStringLiteral("blue"));
    EXPECT_EQ(synced.count(), 1);
    EXPECT_EQ(grid->selectedKey(), QStringLiteral("blue"));
    EXPECT_EQ(Defaults::instance().stringValue(QLatin1String(ClipboardManager::baseIconColorKey)),
              QStringLiteral("blue"));
}

TEST_F(WidgetPanelsTest, AnUnknownStoredColourMarksNoSwatchAndAnyClickReplacesIt)
{
    ClipboardManager& clipboard = ClipboardManager::shared();
    clipboard.setIsEnabled(true);
    // The grid has no swatch for this key, so selectedPosition is empty instead of falling back to
    // purple.
    clipboard.setIconColor(QStringLiteral("mauve"));
    ClipboardPanel panel(clipboard);
    panel.show();
    ColorGridView* grid = panel.findChild<WidgetColorPicker*>()->grid();
    EXPECT_FALSE(grid->selectedPosition().has_value());
    clickSwatch(*grid, QStringLiteral("gray"));
    EXPECT_EQ(clipboard.iconColor(), QStringLiteral("gray"));
}

} // namespace
} // namespace marbletray
