// The brisk-launch row against the real desktop (GIO) where nothing is set up: a click
// closes the menu as a link's does, and a slot that cannot start says why, in words that
// fit the cause, as a link does.

#include "launch/BriskLaunchManager.h"
#include "menu/BriskLaunchIconButton.h"
#include "menu/BriskLaunchRowView.h"
#include "menu/MenuRowHost.h"
#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "support/BareDesktop.h"
#include "support/LogCapture.h"
#include "support/OpenFailedBox.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

/// No browser and no terminal; an application that runs in a terminal, one that cannot
/// start (its working folder is not there) and one that starts.
class Desktop final : public test::BareDesktop
{
protected:
    // The entries' names differ from the slot names used below ("Marble Shell" against "Shell"),
    // which lets the tests tell which of the two a message quotes.
    void writeEntries() override
    {
        addEntry("marbletray-shell.desktop",
                 "Type=Application\nName=Marble Shell\nExec=/bin/true\nTerminal=true\n");
        addEntry("marbletray-broken.desktop",
                 "Type=Application\nName=Marble Broken\nExec=/bin/true\nPath=/nonexistent/marbletray-dir\n");
        addEntry("marbletray-fine.desktop", "Type=Application\nName=Marble Fine\nExec=/bin/true\n");
    }
};

// Registered during static initialisation, so before the tests run. GoogleTest takes ownership of
// the environment and deletes it, so it must not be deleted here.
Desktop* const desktop = static_cast<Desktop*>(::testing::AddGlobalTestEnvironment(new Desktop));

// Nothing checks that the entry exists, so an `id` that was never written gives a slot for an
// uninstalled application.
BriskLaunchApp appSlot(const QString& name, const QString& id)
{
    BriskLaunchApp app;
    app.name = name;
    app.path = desktop->path("data/applications") + QLatin1Char('/') + id;
    app.bundleIdentifier = id;
    return app;
}

BriskLaunchApp webSlot(const QString& name, const QString& url)
{
    BriskLaunchApp app;
    app.name = name;
    app.urlString = url;
    return app;
}

class BriskLaunchRowDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected messages below are English text, so the language must not depend on the
        // machine's locale.
        Strings::install(*qApp, QLocale(QLocale::English));
        // This search never calls its completion, so no icon result arrives during a test and
        // nothing is looked up.
        manager.setFaviconSearch([](const QUrl&, const QString&, BriskLaunchManager::FaviconCompletion) {});
    }
    void TearDown() override
    {
        // Clears boxes left by a test that stopped early at a failed assertion. Sending the
        // deferred deletes carries out at once any deletion that closing posted, rather than
        // leaving it to a later event loop.
        while (QMessageBox* box = test::openFailedBox()) {
            box->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    /// The menu holding a row of `apps`, shown.
    BriskLaunchRowView* showRow(const std::vector<BriskLaunchApp>& apps)
    {
        // The slots go into the manager first, since the row is built from what `configuredApps()`
        // then returns.
        manager.setApps(BriskLaunchManager::Slots(apps.begin(), apps.end()));
        auto* row = new BriskLaunchRowView(manager.configuredApps(), manager);
        menu.addAction(
            MenuRowHost::makeAction(row, MenuRowHost::rowWidth, BriskLaunchRowView::rowHeight, &menu));
        menu.popup(QPoint(10, 10));
        // An ASSERT macro returns without a value, so it cannot be used in a function that returns
        // the row.
        EXPECT_TRUE(test::waitFor([this] { return menu.isVisible(); }));
        return row;
    }

    // Member order matters: the environment is set up before the manager is given the defaults.
    // Destruction runs in reverse, so the menu goes before the manager its row refers to, and the
    // environment goes last.
    test::TempEnvironment env;
    BriskLaunchManager manager{Defaults::instance()};
    QMenu menu;
};

// Each case clicks a single slot and then reads the alert: its text must match exactly, while its
// informative text need only contain the listed fragments.
TEST_F(BriskLaunchRowDesktopTest, ASlotThatCannotStartSaysWhyOnItsOwnOnceTheMenuIsGone)
{
    struct Case
    {
        const char* what;
        BriskLaunchApp slot;
        QString title;
        QStringList says;
    };
    // Starts with the closing quotation mark, as the check puts the opening mark and the slot's
    // name in front. For the slot "Shell" the text reads “Shell” could not be started, with the
    // name passed through `PlainText::name`.
    const QString started = QStringLiteral("” could not be started");
    const QString opened = QStringLiteral("” could not be opened");
    // Two causes come from the entries (a terminal is needed, the working folder is absent), one
    // from an entry that was never written, and two from web slots. For the broken entry only the
    // lead-in and the folder's path are compared, leaving the desktop's own wording free to vary.
    const Case cases[] = {
        {"an application that needs a terminal, none on PATH",
         appSlot(QStringLiteral("Shell"), QStringLiteral("marbletray-shell.desktop")),
         started,
         {QStringLiteral("“") + PlainText::name(QStringLiteral("Marble Shell")) +
              QStringLiteral("” runs in a terminal window"),
          QStringLiteral("no terminal program was found")}},
        {"an application whose entry is gone",
         appSlot(QStringLiteral("Uninstalled"), QStringLiteral("marbletray-uninstalled.desktop")),
         started,
         {QStringLiteral("no longer installed")}},
        {"an application that cannot run: the desktop's words",
         appSlot(QStringLiteral("Broken"), QStringLiteral("marbletray-broken.desktop")),
         started,
         {QStringLiteral("The desktop could not start it: "), QStringLiteral("/nonexistent/marbletray-dir")}},
        {"a web slot with no browser",
         webSlot(QStringLiteral("Site"), QStringLiteral("https://example.org/")),
         opened,
         {QStringLiteral("No application on this computer opens web pages")}},
        {"a web slot whose address is not http or https",
         webSlot(QStringLiteral("Files"), QStringLiteral("ftp://example.org/")),
         opened,
         {QStringLiteral("Only web addresses")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BriskLaunchRowView* row = showRow({c.slot});
        // Stops the test here if the row is empty, because `front()` below needs at least one
        // button.
        ASSERT_EQ(row->buttons().size(), 1u);
        QTest::mouseClick(row->buttons().front(), Qt::LeftButton);
        // The menu goes as for a link's click; the alert stands on its own.
        EXPECT_FALSE(menu.isVisible());
        // The alert may come up after the click has returned, so it is waited for; the assertion
        // also guards the pointer used below.
        ASSERT_TRUE(test::waitFor([] { return test::openFailedBox() != nullptr; }));
        QMessageBox* box = test::openFailedBox();
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("“") + PlainText::name(c.slot.name) + c.title);
        for (const QString& words : c.says) {
            EXPECT_TRUE(box->informativeText().contains(words))
                << "lacks “" << words.toStdString() << "”: " << box->informativeText().toStdString();
        }
        box->close();
        // The old box has to be gone before the next pass, or `openFailedBox()` could find it in
        // place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removes this case's row; the menu is shared by all cases and `showRow` adds a new action
        // each time.
        menu.clear();
    }
}

TEST_F(BriskLaunchRowDesktopTest, ASlotThatStartsClosesTheMenuAndSaysNothing)
{
    // Capturing begins before the click so that the launch line cannot be missed.
    test::LogCapture capture;
    BriskLaunchRowView* row =
        showRow({appSlot(QStringLiteral("Fine"), QStringLiteral("marbletray-fine.desktop"))});
    QTest::mouseClick(row->buttons().front(), Qt::LeftButton);
    EXPECT_FALSE(menu.isVisible());
    // The log line marks the point where the launch has reported its result. Checking for an alert
    // any earlier could pass merely because the outcome was still pending.
    ASSERT_TRUE(test::waitFor(
        [&] { return capture.count(QStringLiteral("launch marbletray-fine.desktop OK")) == 1; }));
    // A start that worked reports no failure: nothing to say.
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openFailedBox(), nullptr);
}

} // namespace
} // namespace marbletray
