/*
 * Runs the linked GoogleTest cases under one QGuiApplication and waits for background work before
 * that object is destroyed.
 */
#include <QGuiApplication>

#include "platform/Dispatch.h"
#include "platform/calendar/CalendarFileReader.h"
#include "platform/files/FileCoordinator.h"
#include "support/NoSessionBus.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    marbletray::CalendarFileReader::serveIfChild(argc, argv);
    // Must come before the application object, which picks its platform plugin while it is
    // constructed; a value already set is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    marbletray::test::useNoSessionBus();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Background work must not outlive the application object it reports to.
    marbletray::Dispatch::backgroundPool().waitForDone();
    marbletray::FileCoordinator::worker().waitForDone();
    return status;
}
