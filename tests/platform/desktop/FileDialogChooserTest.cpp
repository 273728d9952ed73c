#include "platform/desktop/FileDialogChooser.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace marbletray {
namespace {

struct StartCase
{
    const char* name;
    QString missing; // "<files>" stands for the test's files folder
    QString expected;
};

class RelocationStartTest : public ::testing::TestWithParam<StartCase>
{
protected:
    QString resolve(QString text) const { return text.replace(QLatin1String("<files>"), env.filesDir()); }
    test::TempEnvironment env;
};

TEST_P(RelocationStartTest, IsTheNearestExistingFolderAbove)
{
    env.writeFile(QStringLiteral("a/b/other.txt"), "x");
    env.writeFile(QStringLiteral("plain.txt"), "x");
    const QString expected =
        GetParam().expected == QLatin1String("<home>") ? QDir::homePath() : resolve(GetParam().expected);
    EXPECT_EQ(FileDialogChooser::relocationStartFolder(resolve(GetParam().missing)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RelocationStartTest,
    ::testing::Values(StartCase{"FileGoneFolderThere", "<files>/a/b/gone.txt", "<files>/a/b"},
                      StartCase{"FolderGoneToo", "<files>/a/b/c/d/gone.txt", "<files>/a/b"},
                      StartCase{"MissingFolderLink", "<files>/a/gone", "<files>/a"},
                      StartCase{"ParentIsAFile", "<files>/plain.txt/gone", "<files>"},
                      StartCase{"UncleanPath", "<files>/a//b/../b/./gone.txt", "<files>/a/b"},
                      StartCase{"Empty", "", "<home>"},
                      StartCase{"Relative", "somewhere/gone.txt", "<home>"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(FileDialogChooserTest, TheLocateDialogOpensNearTheMissingFile)
{
    test::TempEnvironment env;
    env.writeFile(QStringLiteral("docs/other.txt"), "x");
    // The working folder is elsewhere; the dialog must not open there.
    const QString workingFolder = QDir::currentPath();
    ASSERT_NE(workingFolder, env.filesDir() + QStringLiteral("/docs"));

    QString openedAt;
    bool sawDialog = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            sawDialog = true;
            openedAt = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(20);
    FileDialogChooser chooser;
    const std::optional<QString> chosen = chooser.chooseRelocation(
        false, env.filesDir() + QStringLiteral("/docs/gone/report.pdf"), QStringLiteral("Locate"));
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(chosen); // cancelled
    EXPECT_EQ(openedAt, env.filesDir() + QStringLiteral("/docs"));
}

// What the caller does with the path (an export's write, an import's read) starts while Qt
// tears the dialog down, not after.
TEST(FileDialogChooserTest, ThePathComesBackBeforeTheDialogIsTornDown)
{
    test::TempEnvironment env;
    QPointer<QFileDialog> shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog;
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    poll.start(20);
    FileDialogChooser chooser;
    const QString suggested = QDir(QDir::homePath()).filePath(QStringLiteral("links.mtexport"));
    const std::optional<QString> chosen = chooser.chooseExportDestination(suggested, QStringLiteral("Export"));
    poll.stop();
    EXPECT_EQ(chosen, std::optional<QString>(suggested));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
}

/// A chooser opened by a button: the words of the button, and the title its dialog shows.
struct TitleCase
{
    const char* name;
    std::function<std::optional<QString>(FileDialogChooser&, const QString& message)> open;
    QString message;
    QString title;
};

class DialogTitleTest : public ::testing::TestWithParam<TitleCase>
{};

// "Export…" on a button promises a dialog; the dialog's title is "Export".
TEST_P(DialogTitleTest, KeepsNoDotsOfTheButton)
{
    test::TempEnvironment env;
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    poll.start(20);
    FileDialogChooser chooser;
    EXPECT_FALSE(GetParam().open(chooser, GetParam().message));
    EXPECT_EQ(title, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogTitleTest,
    ::testing::Values(TitleCase{"ExportWithAnEllipsis",
                                [](FileDialogChooser& c, const QString& m) {
                                    return c.chooseExportDestination(
                                        QDir::homePath() + QStringLiteral("/a.mtexport"), m);
                                },
                                QStringLiteral("Export\u2026"), QStringLiteral("Export")},
                      TitleCase{"ImportWithThreeDots",
                                [](FileDialogChooser& c, const QString& m) {
                                    return c.chooseImportFile(QDir::homePath(), m);
                                },
                                QStringLiteral("Importer..."), QStringLiteral("Importer")},
                      TitleCase{"AQuestionStaysWhole",
                                [](FileDialogChooser& c, const QString& m) {
                                    return c.chooseSyncFolder(QDir::homePath(), m);
                                },
                                QStringLiteral("Which folder?"), QStringLiteral("Which folder?")}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
