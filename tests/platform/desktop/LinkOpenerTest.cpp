// What a link that the desktop cannot open says, produced for real through GIO on a desktop
// where nothing is set up: the alert names what is missing and gives the advice that fits.

#include "platform/desktop/LinkOpener.h"

#include "platform/Strings.h"
#include "platform/desktop/LinkTarget.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/PlainText.h"
#include "support/BareDesktop.h"
#include "support/LogCapture.h"
#include "support/OpenFailedBox.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

/// No browser and no terminal; one document type whose application runs in a terminal.
class Desktop final : public test::BareDesktop
{
protected:
    void writeEntries() override
    {
        // Opening this type finds an application, but one that asks for a terminal where there is
        // none. NoDisplay only keeps the entry out of menus; it can still handle its type.
        addEntry("marbletray-shell-tool.desktop",
                 "Type=Application\nName=Marble Shell Tool\nExec=/bin/true %f\nTerminal=true\n"
                 "MimeType=application/x-marbletray-termdoc;\nNoDisplay=true\n");
        // Ties the file ending to the type and the type to the tool, so that notes.mttermdoc leads
        // to Marble Shell Tool.
        addType("application/x-marbletray-termdoc", "mttermdoc", "marbletray-shell-tool.desktop");
        // A handler that cannot start: its working folder is not there.
        addEntry("marbletray-broken.desktop",
                 "Type=Application\nName=Marble Broken\nExec=/bin/true %u\nPath=/nonexistent/marbletray-dir\n"
                 "MimeType=x-scheme-handler/x-marbletray-broken;\nNoDisplay=true\n");
        // The application is found for this scheme and fails only when started, so the error comes
        // from the desktop and names the missing folder, which one of the causes looks for.
        addHandler("x-scheme-handler/x-marbletray-broken", "marbletray-broken.desktop");
    }
};

// GoogleTest owns the environment and deletes it; this pointer only lets the tests reach it.
// Registering it during static initialization puts its set-up ahead of the first test.
Desktop* const desktop = static_cast<Desktop*>(::testing::AddGlobalTestEnvironment(new Desktop));

// One way for a link to fail, with the words the alert must and must not contain.
struct Cause
{
    const char* what;
    /// Makes what the link points at; returns the link's address or path and its shown name.
    std::function<std::pair<QString, QString>()> make;
    // Chooses the route: openAddress with the text as it is, or LinkTarget::ofFile followed by
    // openFile.
    bool isAddress;
    // Set when the cause depends on a type added by writeEntries, which needs the MIME database to
    // be built.
    bool needsTypes;
    /// Removed once examined, before the desktop opens it.
    bool goneBeforeOpen;
    /// Words of the advice that fits the cause.
    QStringList says;
    /// Words of advice for another cause, which must not show.
    QStringList neverSays;
    /// What the link's path is examined as.
    LinkTarget::Kind kind = LinkTarget::Kind::Document;
    /// Refused before the desktop is asked.
    bool refused = false;
};

// Both launcher runs share one desktop folder, so a file left by the first is overwritten by the
// second. The QFile closes on return, so the content is written out before anything opens the
// path.
QString makeFile(const QString& name)
{
    const QString path = desktop->path("files") + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("content\n");
    return path;
}

class LinkOpenerTest : public ::testing::TestWithParam<DesktopWorkspace::Launcher>
{
protected:
    // The expected words are English, whatever the locale of the machine.
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }
    void TearDown() override
    {
        // A failed ASSERT leaves the test with its alert still open. Running the deferred deletion
        // at once keeps the next search from finding the same box again, and keeps the box out of
        // the next test.
        while (QMessageBox* box = test::openFailedBox()) {
            box->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

// Each cause is made, opened and waited for in turn; then the alert's heading, its advice and the
// log are checked before the box is removed. The whole list runs once for each launcher, which
// must give the same alerts.
TEST_P(LinkOpenerTest, TheAlertSaysWhatIsMissingAndTheAdviceThatFits)
{
    const Cause causes[] = {
        {"a web address with no browser",
         [] {
             // The shown name lacks the query: the heading must leave out "?q=1" although the full
             // address is what gets opened.
             return std::pair{QStringLiteral("https://example.org/page?q=1"),
                              QStringLiteral("https://example.org/page")};
         },
         true,
         false,
         false,
         {QStringLiteral("No application on this computer opens web pages"),
          QStringLiteral("Install a web browser")},
         {QStringLiteral("Open With"), QStringLiteral("file manager"), QStringLiteral("still exists")}},
        {"a file whose application needs a terminal, none on PATH",
         [] {
             const QString path = makeFile(QStringLiteral("notes.mttermdoc"));
             return std::pair{path, QStringLiteral("notes.mttermdoc")};
         },
         false,
         true,
         false,
         {QStringLiteral("“") + PlainText::name(QStringLiteral("Marble Shell Tool")) +
              QStringLiteral("” runs in a terminal window"),
          QStringLiteral("no terminal program was found")},
         {QStringLiteral("still exists"), QStringLiteral("Open With"), QStringLiteral("not there")}},
        {"a file removed before it is opened",
         [] {
             // The file has to exist at first, because it is examined as a document; the loop
             // removes it between that and the opening.
             const QString path = makeFile(QStringLiteral("gone.txt"));
             return std::pair{path, QStringLiteral("gone.txt")};
         },
         false,
         false,
         true,
         {QStringLiteral("It is not there any more"), QStringLiteral("moved, renamed or deleted")},
         {QStringLiteral("Open With"), QStringLiteral("terminal"), QStringLiteral("could not open it:")}},
        {"an address of a scheme no application takes",
         [] {
             // No entry claims this scheme. The advice names the scheme alone, not the whole
             // address.
             return std::pair{QStringLiteral("x-marbletray-nobody://host/thing"),
                              QStringLiteral("x-marbletray-nobody://host/thing")};
         },
         true,
         false,
         false,
         {QStringLiteral("No application on this computer opens “") +
          PlainText::name(QStringLiteral("x-marbletray-nobody")) + QStringLiteral("” addresses")},
         {QStringLiteral("web pages"), QStringLiteral("Open With"), QStringLiteral("still exists")}},
        {"an address whose application cannot start: the desktop's own words",
         [] {
             return std::pair{QStringLiteral("x-marbletray-broken://host/thing"),
                              QStringLiteral("x-marbletray-broken://host/thing")};
         },
         true,
         false,
         false,
         {QStringLiteral("The desktop could not open it: "), QStringLiteral("/nonexistent/marbletray-dir")},
         {QStringLiteral("web pages"), QStringLiteral("terminal"), QStringLiteral("not there")}},
        {"a file of a type no application takes",
         [] {
             // This ending is never registered, so no application can be named and the advice is
             // to choose one.
             const QString path = makeFile(QStringLiteral("orphan.unknownext"));
             return std::pair{path, QStringLiteral("orphan.unknownext")};
         },
         false,
         false,
         false,
         {QStringLiteral("Open With")},
         {QStringLiteral("web pages"), QStringLiteral("terminal"), QStringLiteral("not there")}},
        {"a folder with no file manager",
         [] {
             const QString path = desktop->path("files") + QStringLiteral("/Projects");
             // mkpath also succeeds when the folder is already there, as it is in the second
             // launcher's run.
             QDir().mkpath(path);
             return std::pair{path, QStringLiteral("Projects")};
         },
         false,
         false,
         false,
         {QStringLiteral("No file manager is installed")},
         {QStringLiteral("Open With"), QStringLiteral("in your file manager"), QStringLiteral("not there")},
         LinkTarget::Kind::Folder},
        {"an address that is none we open",
         [] { return std::pair{QStringLiteral("javascript:alert(1)"), QStringLiteral("javascript:alert(1)")}; },
         true,
         false,
         false,
         {QStringLiteral("Its address is not one that can be opened"), QStringLiteral("runs code")},
         {QStringLiteral("web pages"), QStringLiteral("Open With")},
         LinkTarget::Kind::Document,
         true},
        {"an address with no scheme",
         [] { return std::pair{QStringLiteral("example dot org"), QStringLiteral("example dot org")}; },
         true,
         false,
         false,
         {QStringLiteral("Its address is not one that can be opened")},
         {QStringLiteral("web pages"), QStringLiteral("Open With")},
         LinkTarget::Kind::Document,
         true},
    };
    DesktopWorkspace workspace(GetParam());
    const LinkOpener opener(workspace);
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.what);
        // Without the database the type would not be recognised and the alert would be about
        // another cause. That is reported as a failure, not passed over, and the remaining causes
        // still run.
        if (cause.needsTypes && !desktop->hasTypes()) {
            ADD_FAILURE() << "update-mime-database (shared-mime-info) is not available";
            continue;
        }
        // A new capture for each cause, so the counts below do not include log lines of an earlier
        // one.
        test::LogCapture capture;
        const auto [where, name] = cause.make();
        if (cause.isAddress) {
            opener.openAddress(where, qApp);
        } else {
            const LinkTarget target = LinkTarget::ofFile(where);
            // Makes sure the opening starts from the intended kind; a wrong kind would test
            // another branch and ends the test here.
            ASSERT_EQ(target.kind, cause.kind);
            if (cause.goneBeforeOpen) {
                // The target still describes the file as it was when examined, so its absence can
                // only come to light during the opening.
                ASSERT_TRUE(QFile::remove(where));
            }
            opener.openFile(target);
        }
        // The alert may appear after the call has returned, so events are processed until it shows
        // or the time runs out.
        ASSERT_TRUE(test::waitFor([] { return test::openFailedBox() != nullptr; }));
        QMessageBox* box = test::openFailedBox();
        EXPECT_EQ(box->text(),
                  QStringLiteral("“") + PlainText::name(name) + QStringLiteral("” could not be opened"));
        const QString advice = box->informativeText();
        for (const QString& words : cause.says) {
            EXPECT_TRUE(advice.contains(words))
                << "lacks “" << words.toStdString() << "”: " << advice.toStdString();
        }
        // Catches an alert that lists advice for several causes at once, which would pass the
        // check above.
        for (const QString& words : cause.neverSays) {
            EXPECT_FALSE(advice.contains(words))
                << "says “" << words.toStdString() << "”: " << advice.toStdString();
        }
        // The desktop's own words are in the log; a refusal's are ours.
        if (cause.refused) {
            // No trace of openAsync means the refusal came before the desktop was asked; the log
            // must still say that the link was not opened.
            EXPECT_EQ(capture.count(QStringLiteral("openAsync")), 0);
            EXPECT_GE(capture.count(QStringLiteral("Link not opened")), 1);
        } else {
            EXPECT_GE(capture.count(QStringLiteral("openAsync")), 1);
        }
        // The box must be gone before the next round, or openFailedBox could return this one and
        // the next cause would be checked against the wrong text.
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Launchers, LinkOpenerTest,
                         ::testing::Values(DesktopWorkspace::Launcher::MainContext,
                                           DesktopWorkspace::Launcher::Worker),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so each launcher gets a plain word.
                             return info.param == DesktopWorkspace::Launcher::Worker
                                        ? std::string("Worker")
                                        : std::string("MainContext");
                         });

} // namespace
} // namespace marbletray
