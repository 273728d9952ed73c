/*
 * Runs the GoogleTest tests under one QApplication.
 */
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Set before QApplication reads it; a value already set is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
