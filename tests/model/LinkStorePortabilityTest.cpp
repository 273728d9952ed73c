/*
 * Exercises the LinkStore functions that work on a plain list of links without an open store:
 * making home paths portable, expanding them again, recreating bookmarks, picking out new links
 * and counting. Inputs are built by hand, and each test looks at the list or number that comes
 * back. Several cases sit inside a group, so a function that handled only the top level would
 * fail.
 */
#include "model/LinkStore.h"
#include "platform/files/HomeDirectory.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

// Sets no bookmark and no dates, so a bookmark found on a result was made by the function under
// test.
LinkItem record(const QString& path, LinkType type)
{
    LinkItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("n");
    item.path = path;
    item.type = type;
    item.stableId = newUuidString();
    return item;
}

TEST(LinkStorePortabilityTest, PathsInsideTheHomeFolderBecomePortable)
{
    const QString home = realHomeDirectory();
    struct Case
    {
        QString path;
        LinkType type;
        QString portable;
    };
    // The home folder must match as a whole path component. With home "/home/u", "/home/uextra/x"
    // begins with the same text but stays as it is. Web links and notes keep their paths even
    // where the text lies inside the home folder.
    const Case cases[] = {
        {home, LinkType::Folder, QStringLiteral("~")},
        {home + QStringLiteral("/Documents/a b.txt"), LinkType::File, QStringLiteral("~/Documents/a b.txt")},
        {home + QStringLiteral("extra/x"), LinkType::File,
         home + QStringLiteral("extra/x")}, // sibling folder
        {QStringLiteral("/etc/hosts"), LinkType::File, QStringLiteral("/etc/hosts")},
        {home + QStringLiteral("/web"), LinkType::Url, home + QStringLiteral("/web")},
        {home + QStringLiteral("/note"), LinkType::Note, home + QStringLiteral("/note")},
    };
    for (const Case& c : cases) {
        LinkItem item = record(c.path, c.type);
        // Both are set so that their absence afterwards means something. They are dropped for
        // every type in the table, while the stableId has to survive.
        item.bookmarkData = QByteArray("bm");
        item.faviconData = QByteArray("png");
        const std::vector<LinkItem> portable = LinkStore::makePortable({group(QStringLiteral("G"), {item})});
        const LinkItem& out = portable[0].children->at(0);
        EXPECT_EQ(out.path, c.portable);
        EXPECT_FALSE(out.bookmarkData);
        EXPECT_FALSE(out.faviconData);
        EXPECT_EQ(out.stableId, item.stableId);
    }
}

TEST(LinkStorePortabilityTest, PortablePathsExpandAgainstThisHomeFolder)
{
    const QString home = realHomeDirectory();
    // The tilde stands for the home folder only when alone or followed by a slash, so "~x/y" is
    // left alone.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("~/R/s"), home + QStringLiteral("/R/s")},
        {QStringLiteral("~"), home},
        {QStringLiteral("~x/y"), QStringLiteral("~x/y")},
        {QStringLiteral("/abs"), QStringLiteral("/abs")},
    };
    for (const auto& [portable, expanded] : cases) {
        // Typed as a web link on purpose: expansion does not look at the type, unlike
        // makePortable().
        const std::vector<LinkItem> out = LinkStore::resolveHomePaths({record(portable, LinkType::Url)});
        EXPECT_EQ(out[0].path, expanded) << portable.toStdString();
    }
}

TEST(LinkStorePortabilityTest, BookmarksAreRecreatedForReachableFilesOnly)
{
    test::TempEnvironment env;
    const QString file = env.writeFile(QStringLiteral("f.txt"), "x");
    // A bookmark needs both a file or folder type and a target that exists. The group holds the
    // same reachable path twice, once as a web link and once as a file, and only the file gets
    // one.
    const std::vector<LinkItem> out = LinkStore::recreateBookmarks({
        record(file, LinkType::File),
        record(env.filesDir(), LinkType::Folder),
        record(env.filesDir() + QStringLiteral("/missing"), LinkType::File),
        group(QStringLiteral("G"), {record(file, LinkType::Url), record(file, LinkType::File)}),
    });
    EXPECT_TRUE(out[0].bookmarkData);
    EXPECT_TRUE(out[1].bookmarkData);
    EXPECT_FALSE(out[2].bookmarkData);
    EXPECT_FALSE(out[3].bookmarkData);
    EXPECT_FALSE(out[3].children->at(0).bookmarkData);
    EXPECT_TRUE(out[3].children->at(1).bookmarkData);
}

TEST(LinkStorePortabilityTest, NewLinksAreTheOnesNotAnywhereInTheTree)
{
    LinkItem nested = webLink(QStringLiteral("Nested"), QStringLiteral("https://n.example/"));
    const std::vector<LinkItem> existing{group(QStringLiteral("G"), {nested})};

    // Keeps the id, name and path but has a new stableId and colour. It must still count as known,
    // so a differing stableId alone does not make a link new.
    LinkItem sameButRecoloured = nested;
    sameButRecoloured.stableId = newUuidString();
    sameButRecoloured.customIconColor = QStringLiteral("red");
    LinkItem fresh = webLink(QStringLiteral("Fresh"));
    // Judged as a whole: the group is taken as already present, and its member is not returned
    // separately although it occurs nowhere in the tree.
    LinkItem groupCopy = group(QStringLiteral("G"), {webLink(QStringLiteral("new inside"))});

    const std::vector<LinkItem> kept =
        LinkStore::filterNewLinks({sameButRecoloured, fresh, groupCopy}, existing);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, QStringLiteral("Fresh"));
}

TEST(LinkStorePortabilityTest, CountAllLinksCountsEveryNode)
{
    const std::vector<LinkItem> tree{
        group(QStringLiteral("G"),
              {webLink(QStringLiteral("a")), group(QStringLiteral("H"), {webLink(QStringLiteral("b"))})})};
    // Groups count as well as their members: G, a, H and b make 4.
    EXPECT_EQ(LinkStore::countAllLinks(tree), 4);
    EXPECT_EQ(LinkStore::countAllLinks({}), 0);
}

} // namespace
} // namespace marbletray
