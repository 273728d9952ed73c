/*
 * Checks that on a Qt platform other than xcb two hot key objects both refuse a shortcut, stay
 * unregistered and together write a single log line that mentions marbletray --popup.
 */
#include "platform/desktop/XcbHotKey.h"

#include "support/LogCapture.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(XcbHotKeyOffscreenTest, WithoutX11NothingIsGrabbedAndTheLogSaysSoOnce)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::LogCapture capture;
    XcbHotKey first;
    XcbHotKey second;
    EXPECT_FALSE(first.registerShortcut(Shortcut{}));
    EXPECT_FALSE(first.isRegistered());
    EXPECT_FALSE(second.registerShortcut(Shortcut{}));
    first.unregisterShortcut();

    // Two objects and two refused calls, yet one line.
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, Log::Level::Default);
    EXPECT_TRUE(lines.front().message.contains(QStringLiteral("marbletray --popup")));
}

} // namespace
} // namespace marbletray
