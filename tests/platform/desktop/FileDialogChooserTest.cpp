#include "platform/desktop/FileDialogChooser.h"
#include "platform/look/Sentence.h"
#include "support/EventWatch.h"
#include "support/InstalledStrings.h"
#include "support/TempEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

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
    const std::optional<QString> chosen =
        chooser.chooseExportDestination(suggested, QStringLiteral("Export"));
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

/// A name typed into a save dialog over what its folder holds: the question asked, if any,
/// the answer, and the path the chooser gives back.
struct TypedNameCase
{
    const char* name;
    bool copy;           // Save Copy… (".json") rather than Export… (".mtexport")
    QString existing;    // a file of the folder before, "" for none
    bool existingIsLink; // `existing` is a symbolic link to nothing
    QString typed;
    QString asked;                 // the file named by our question, "" for none
    bool replace;                  // the answer to our question (or Qt's own)
    QString qtAsked;               // the file named by the dialog's own question, "" for none
    std::optional<QString> chosen; // the file name given back
};

void PrintTo(const TypedNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypedNameTest : public ::testing::TestWithParam<TypedNameCase>
{
protected:
    test::TempEnvironment env;
    test::InstalledStrings strings;
};

// The name that will be written is the name asked about, whatever suffix the typed name had;
// "No" goes back to the dialog with the name as typed.
TEST_P(TypedNameTest, TheNameWrittenIsTheNameAskedAbout)
{
    const TypedNameCase& c = GetParam();
    const QString folder = env.filesDir();
    const QByteArray oldBytes("old export\n\0kept", 16);
    const QString existing = folder + QLatin1Char('/') + c.existing;
    if (c.existingIsLink) {
        ASSERT_EQ(::symlink("gone", QFile::encodeName(existing).constData()), 0);
    } else if (!c.existing.isEmpty()) {
        env.writeFile(c.existing, oldBytes);
    }

    QStringList ourQuestions; // the texts of our questions
    QStringList qtQuestions;
    int dialogsShown = 0;
    QString nameShownAgain; // the dialog's name when it came back
    QPointer<QWidget> handled;
    // A dialog is answered once each time it is shown: as its own question closes, it is the
    // active modal widget again for a moment before its accept hides it, which is no new showing.
    int dialogShows = 0;
    const test::EventWatch shows(QEvent::Show, nullptr, [&dialogShows](QObject* object, QEvent*) {
        if (object->isWidgetType() && qobject_cast<QFileDialog*>(object))
            ++dialogShows;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog ? dialogsShown == dialogShows : modal == handled)
            return;
        handled = modal;
        // Answered from the event loop: a dialog's own question runs inside its accept.
        if (dialog) {
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(nameEdit);
            if (++dialogsShown == 1) {
                nameEdit->setText(c.typed);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else {
                nameShownAgain = nameEdit->text();
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* answer = nullptr;
            if (box->objectName() == QLatin1String("replaceFileMessageBox")) {
                ourQuestions << box->text();
                answer = box->findChild<QAbstractButton*>(c.replace ? QStringLiteral("replacePushButton")
                                                                    : QStringLiteral("cancelPushButton"));
            } else {
                qtQuestions << box->text();
                answer = box->button(c.replace ? QMessageBox::Yes : QMessageBox::No);
            }
            ASSERT_TRUE(answer);
            QMetaObject::invokeMethod(answer, &QAbstractButton::click, Qt::QueuedConnection);
        }
    });
    poll.start(20);
    FileDialogChooser chooser;
    const QString suggested =
        folder + (c.copy ? QStringLiteral("/suggested.json") : QStringLiteral("/suggested.mtexport"));
    const std::optional<QString> chosen =
        c.copy ? chooser.chooseCopyDestination(suggested, QStringLiteral("Save"))
               : chooser.chooseExportDestination(suggested, QStringLiteral("Export"));
    poll.stop();

    EXPECT_EQ(chosen,
              c.chosen ? std::optional<QString>(folder + QLatin1Char('/') + *c.chosen) : std::nullopt);
    if (c.asked.isEmpty()) {
        EXPECT_TRUE(ourQuestions.isEmpty()) << ourQuestions.join(u'\n').toStdString();
    } else {
        EXPECT_EQ(ourQuestions, QStringList{Sentence::text("fileDialog.replaceQuestion %@", c.asked)});
        EXPECT_TRUE(ourQuestions.value(0).startsWith(QStringLiteral("A file named")));
    }
    if (c.qtAsked.isEmpty()) {
        EXPECT_TRUE(qtQuestions.isEmpty()) << qtQuestions.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(qtQuestions.size(), 1);
        EXPECT_TRUE(qtQuestions.first().startsWith(c.qtAsked)) << qtQuestions.first().toStdString();
    }
    // Kept: the dialog came back with the name as typed, and was then cancelled.
    EXPECT_EQ(dialogsShown, !c.asked.isEmpty() && !c.replace ? 2 : 1);
    if (dialogsShown == 2) {
        EXPECT_EQ(nameShownAgain, c.typed);
    }
    // Choosing writes nothing: what was there is there as it was.
    if (c.existingIsLink) {
        EXPECT_EQ(QFileInfo(existing).symLinkTarget(), folder + QStringLiteral("/gone"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/gone")));
    } else if (!c.existing.isEmpty()) {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), oldBytes);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
              c.existing.isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    ::testing::Values(
        TypedNameCase{"OtherSuffixOverAFileReplaced", false, "links.txt.mtexport", false, "links.txt",
                      "links.txt.mtexport", true, "", QStringLiteral("links.txt.mtexport")},
        TypedNameCase{"OtherSuffixOverAFileKept", false, "links.txt.mtexport", false, "links.txt",
                      "links.txt.mtexport", false, "", std::nullopt},
        TypedNameCase{"OtherSuffixOverALinkToNothing", false, "links.txt.mtexport", true, "links.txt",
                      "links.txt.mtexport", true, "", QStringLiteral("links.txt.mtexport")},
        TypedNameCase{"OtherSuffixNothingThere", false, "", false, "links.txt", "", true, "",
                      QStringLiteral("links.txt.mtexport")},
        TypedNameCase{"NoSuffixNothingThere", false, "", false, "links", "", true, "",
                      QStringLiteral("links.mtexport")},
        // Qt adds the suffix and asks about the whole name itself: once.
        TypedNameCase{"NoSuffixOverAFile", false, "links.mtexport", false, "links", "", true,
                      "links.mtexport", QStringLiteral("links.mtexport")},
        TypedNameCase{"OwnSuffixOverAFile", false, "links.mtexport", false, "links.mtexport", "", true,
                      "links.mtexport", QStringLiteral("links.mtexport")},
        // A copy is written under the very name typed, the name Qt asked about.
        TypedNameCase{"CopyOtherSuffixOverAFile", true, "links.txt", false, "links.txt", "", true,
                      "links.txt", QStringLiteral("links.txt")},
        TypedNameCase{"CopyNoSuffix", true, "", false, "links", "", true, "", QStringLiteral("links.json")}),
    [](const ::testing::TestParamInfo<TypedNameCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
