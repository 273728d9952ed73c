/*
 * Checks that the welcome sheet can be claimed for one showing and is refused afterwards. The
 * claim goes through WelcomeSheet::claimFirstShowing, and the flag it leaves behind is read back
 * from Defaults under HasLaunchedBefore. A new TempEnvironment is set up before Defaults is used,
 * so one case's flag cannot decide the next.
 */
#include "services/WelcomeSheet.h"

#include "model/DebugModeManager.h"
#include "platform/settings/Defaults.h"

#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(WelcomeSheetTest, ShownOnceThenNever)
{
    struct Case
    {
        const char* name;
        QVariant stored; // invalid: absent
        bool shows;
    };
    const std::vector<Case> cases{
        {"absent", QVariant(), true},
        {"false", QVariant(false), true},
        {"another type", QVariant(QStringLiteral("true")), true},
        {"true", QVariant(true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempEnvironment env;
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QStringLiteral("HasLaunchedBefore"), c.stored);
        EXPECT_EQ(WelcomeSheet::claimFirstShowing(defaults), c.shows);
        // The claim itself writes the flag, as a Boolean even where the text "true" was stored.
        // That is why the second claim is refused.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("HasLaunchedBefore")), std::optional<bool>(true));
        EXPECT_FALSE(WelcomeSheet::claimFirstShowing(defaults));
    }
}

TEST(WelcomeSheetTest, TheKeyIsNeverDebugPrefixed)
{
    test::TempEnvironment env;
    DebugModeManager::shared().enableDebugMode();
    EXPECT_TRUE(WelcomeSheet::claimFirstShowing(Defaults::instance()));
    EXPECT_TRUE(Defaults::instance().contains(QStringLiteral("HasLaunchedBefore")));
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("debug_HasLaunchedBefore")));
    DebugModeManager::shared().disableDebugMode();
}

} // namespace
} // namespace marbletray
