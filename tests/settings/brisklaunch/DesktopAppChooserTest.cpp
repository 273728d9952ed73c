// The application chooser on the real desktop entries (GIO) of temporary application
// folders: what it lists, and a pick that ends in a launch of the right program.
#include "settings/brisklaunch/DesktopAppChooser.h"

#include "launch/BriskLaunchManager.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "settings/brisklaunch/BriskLaunchPanelView.h"
#include "settings/brisklaunch/BriskLaunchSlotView.h"
#include "settings/brisklaunch/DesktopAppListModel.h"
#include "support/ApplicationFolders.h"
#include "support/RecordedArgs.h"
#include "support/TempEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

/// The program's application folders and entries.
class ApplicationFolders final : public test::ApplicationFolders
{
public:
    // Red is the colour of the icon the entries point to; a test below looks for it in the loaded
    // picture.
    ApplicationFolders()
        : test::ApplicationFolders(Qt::red)
    {}

protected:
    // Writes two entries that belong in the list, one that NoDisplay keeps out of it, and one that
    // is valid but lies outside the application folders. The recorder's path is quoted in Exec, so
    // a space in it does not split the command.
    void writeEntries(const QByteArray& recorder) override
    {
        write("data/applications/org.example.Painter.desktop",
              "[Desktop Entry]\nType=Application\nName=Painter\nIcon=" + iconPath().toUtf8() + "\nExec=\"" +
                  recorder + "\" --paint \"two words\" %U\n");
        write("data/applications/org.example.Tools.desktop",
              "[Desktop Entry]\nType=Application\nName=Handy Tools\nExec=\"" + recorder + "\" --tools\n");
        write("data/applications/org.example.Helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Background Helper\nNoDisplay=true\nExec=\"" +
                  recorder + "\"\n");
        write("files/outside.desktop",
              "[Desktop Entry]\nType=Application\nName=Outside\nExec=\"" + recorder + "\" outside\n");
        // Makes sure GIO looks in the temporary folder first. Otherwise the tests would list the
        // applications installed on the machine.
        ASSERT_EQ(GioDesktopApps::applicationFolders().value(0), path("data/applications"));
    }
};

// GoogleTest takes ownership and deletes the environment, so this pointer must not be deleted. It
// is registered during static initialisation, before the tests run, and its setup then holds for
// every test in the same program.
ApplicationFolders* const folders =
    static_cast<ApplicationFolders*>(::testing::AddGlobalTestEnvironment(new ApplicationFolders));

TEST(DesktopAppChooserTest, listsWhatTheMenusShowWithTheirIcons)
{
    test::TempEnvironment env;
    GioDesktopApps apps;
    DesktopAppChooser chooser(apps);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitFor([&chooser] { return chooser.isListed(); }, 10000));
    DesktopAppListModel& model = chooser.model();
    // Two rows out of four files: the hidden helper and the entry outside the folders are missing.
    ASSERT_EQ(model.rowCount(), 2);
    // Sorted by name and not by id: "Handy Tools" comes before "Painter", although the ids alone
    // would give the opposite order.
    EXPECT_EQ(model.entryAt(0)->id, QStringLiteral("org.example.Tools.desktop"));
    EXPECT_EQ(model.entryAt(0)->name, QStringLiteral("Handy Tools"));
    EXPECT_EQ(model.entryAt(1)->id, QStringLiteral("org.example.Painter.desktop"));
    const QIcon painter = model.data(model.index(1), Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(painter.isNull());
    // The middle pixel shows that the icon was really loaded from the path in the entry and is not
    // just some icon that is not null.
    EXPECT_EQ(painter.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // This entry has no Icon key and must still get a picture, so that its row does not look
    // broken.
    EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).value<QIcon>().isNull());
}

TEST(DesktopAppChooserTest, aSearchAndReturnFillTheSlotAndTheSlotLaunchesTheProgram)
{
    test::TempEnvironment env;
    test::ArgsRecorder recorder;
    LinkStore store(Defaults::instance());
    BriskLaunchPanelView panel(store);
    panel.show();
    BriskLaunchSlotView* tile = panel.tile(0);
    // Goes the user's way from the empty tile through its menu, so the connection between tile,
    // panel and chooser is tested too.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->tileRect().center());
    auto* menu = tile->findChild<QMenu*>(QStringLiteral("slotAddMenu"));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("addAppAction"))->trigger();
    DesktopAppChooser* chooser = panel.appChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([chooser] { return chooser->isListed(); }, 10000));

    // "paint" is found in "Painter" but not in "Handy Tools", so the remaining row is the one that
    // Return picks.
    QTest::keyClicks(&chooser->searchField(), QStringLiteral("paint"));
    QTest::keyClick(&chooser->searchField(), Qt::Key_Return);
    BriskLaunchManager& manager = BriskLaunchManager::shared();
    ASSERT_TRUE(manager.apps()[0]);
    EXPECT_EQ(manager.apps()[0]->bundleIdentifier, QStringLiteral("org.example.Painter.desktop"));
    EXPECT_EQ(manager.apps()[0]->name, QStringLiteral("Painter"));

    manager.launchApp(0);
    // The program runs as a separate process, and its arguments turn up only some time after
    // launchApp() returns.
    ASSERT_TRUE(QTest::qWaitFor([&recorder] { return !recorder.invocations().isEmpty(); }, 10000));
    // One start with two arguments. The quotes keep "two words" together, and %U, the place for
    // files to open, disappears because none are passed.
    EXPECT_EQ(recorder.invocations(),
              (QList<QStringList>{{QStringLiteral("--paint"), QStringLiteral("two words")}}));
}

TEST(DesktopAppChooserTest, tilesTakeDesktopEntriesOfTheFoldersOnly)
{
    test::TempEnvironment env;
    LinkStore store(Defaults::instance());
    BriskLaunchPanelView panel(store);
    BriskLaunchSlotView* tile = panel.tile(2);
    // Packs a path the way a file manager does, as an encoded file address ending in CR LF. The
    // temporary it returns lives until the end of the full expression, long enough for the check
    // that uses it.
    const auto dataOf = [](const QString& file) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file).toEncoded() + "\r\n");
        return data;
    };
    EXPECT_TRUE(tile->acceptableDrop(*dataOf(folders->path("data/applications/org.example.Tools.desktop"))));
    // A well-formed entry is refused for its place alone, because it is not one of the listed
    // applications. The icon in the next line is refused as it is no desktop entry at all.
    EXPECT_FALSE(tile->acceptableDrop(*dataOf(folders->path("files/outside.desktop"))));
    EXPECT_FALSE(tile->acceptableDrop(*dataOf(folders->iconPath())));
}

} // namespace
} // namespace marbletray
