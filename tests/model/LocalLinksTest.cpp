/*
 * Compares the bookmarks that LocalLinks and LinkStore make for a link tree with those of a plain
 * recursive loop, so that splitting the work into chunks cannot change the result. One large tree
 * is built in a temporary environment, the loop runs over one copy, and the code under test runs
 * over others. Copies of a tree share their child lists, so the input is compared with its earlier
 * state too. The bool parameter chooses between filling in missing bookmarks and making them all
 * again. A separate test pins down how top-level entries are weighed.
 */
#include "model/LocalLinks.h"
#include "model/LinkStore.h"
#include "platform/files/Bookmarks.h"
#include "support/ForcedChunks.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

// A file or folder link as it comes from elsewhere: without a bookmark of this machine.
LinkItem foreignLink(const QString& name, const QString& path, LinkType type)
{
    LinkItem link = webLink(name, path);
    link.type = type;
    return link;
}

// A tree large enough to be split over threads: top-level groups of files that are there,
// files that are not, folders, files with a bookmark already, addresses and notes, with
// groups inside, and single links between them.
std::vector<LinkItem> largeLocalTree(const test::TempEnvironment& env)
{
    std::vector<LinkItem> tree;
    // Each round adds 18 links: a group, its 12 members, the two links inside each of its two
    // inner groups, and one single link. Sixty rounds give 1080 links in 120 top-level entries.
    for (int g = 0; g < 60; ++g) {
        std::vector<LinkItem> members;
        for (int n = 0; n < 12; ++n) {
            const QString name = QStringLiteral("g%1/f%2.txt").arg(g).arg(n);
            switch (n % 6) {
            case 0:
                members.push_back(foreignLink(name, env.writeFile(name, "x"), LinkType::File));
                break;
            case 1:
                // Nothing is written under "gone", so making this bookmark fails and the link has
                // to stay without one.
                members.push_back(
                    foreignLink(name, env.filesDir() + QStringLiteral("/gone/") + name, LinkType::File));
                break;
            case 2: {
                LinkItem withBookmark = foreignLink(name, env.writeFile(name, "y"), LinkType::File);
                // These bytes are no real bookmark. They tell the two modes apart: they stay when
                // only missing bookmarks are made and are replaced when all are.
                withBookmark.bookmarkData = QByteArray("an older bookmark");
                members.push_back(withBookmark);
                break;
            }
            case 3:
                members.push_back(webLink(name));
                break;
            case 4:
                members.push_back(LinkItem::make(name, QStringLiteral("brisknote://n"), LinkType::Note));
                break;
            default:
                // Reached for n = 5 and n = 11. The file link inside has an empty path, for which
                // no bookmark can be made, so success and failure also occur below the first
                // level.
                members.push_back(group(
                    name,
                    {foreignLink(name, env.filesDir() + QStringLiteral("/g%1").arg(g), LinkType::Folder),
                     foreignLink(name, QString(), LinkType::File)}));
                break;
            }
        }
        tree.push_back(group(QStringLiteral("group %1").arg(g), std::move(members)));
        tree.push_back(foreignLink(QStringLiteral("single %1").arg(g),
                                   env.writeFile(QStringLiteral("single %1").arg(g), "z"), LinkType::File));
    }
    return tree;
}

// Bookmarks made one link after the other.
void bookmarksOneByOne(std::vector<LinkItem>& links, bool onlyMissing)
{
    for (LinkItem& link : links) {
        if ((link.type == LinkType::File || link.type == LinkType::Folder) &&
            !(onlyMissing && link.bookmarkData)) {
            // A failed creation leaves bookmarkData as it was, so an older bookmark is not wiped
            // because its file is gone.
            if (const Bookmarks::Created bookmark = Bookmarks::create(link.path); bookmark.ok()) {
                link.bookmarkData = bookmark.data;
            }
        }
        // Children are visited whatever the type of the link that holds them.
        if (link.children) {
            bookmarksOneByOne(link.children->edit(), onlyMissing);
        }
    }
}

class LocalLinksBookmarksTest : public ::testing::TestWithParam<bool>
{};

TEST_P(LocalLinksBookmarksTest, BookmarksMadeOnSeveralThreadsAreThoseMadeOneByOne)
{
    const bool onlyMissing = GetParam();
    test::TempEnvironment env;
    const std::vector<LinkItem> tree = largeLocalTree(env);
    qint64 total = 0;
    for (const qint64 count : LocalLinks::linkCounts(tree)) {
        total += count;
    }
    // Guards the point of the test: a smaller tree might not be split at all, and the comparisons
    // below would then say nothing about threads.
    ASSERT_GE(total, 4 * LocalLinks::minChunkLinks);
    const std::vector<LinkItem> before = tree;

    std::vector<LinkItem> expected = tree;
    bookmarksOneByOne(expected, onlyMissing);
    const std::vector<LinkItem> made =
        onlyMissing ? LinkStore::recreateBookmarks(tree) : LinkStore::regenerateBookmarksRecursive(tree);
    EXPECT_EQ(made, expected);
    // Some were made and some kept; the tree handed in shares its lists and is left as it was.
    EXPECT_NE(made, before);
    EXPECT_EQ(tree, before);
    // Groups stand at the even indexes and single links at the odd ones. Member 0 of each group is
    // an existing file without a bookmark, so one appearing here would mean that a shared list was
    // written to.
    for (size_t i = 0; i < tree.size(); i += 2) {
        EXPECT_FALSE(tree[i].children->at(0).bookmarkData) << i;
    }

    std::vector<LinkItem> inPlace = tree;
    LocalLinks::makeBookmarks(inPlace, onlyMissing);
    EXPECT_EQ(inPlace, expected);

    // Cut into every number of chunks, and with one group first that holds nearly all.
    std::vector<LinkItem> heavyFirst{group(QStringLiteral("all"), tree), tree.back(), tree.front()};
    // The first entry weighs 1081 links, the other two 1 and 17, so an even split by number of
    // entries would be far from an even split of the work.
    std::vector<LinkItem> heavyExpected = heavyFirst;
    bookmarksOneByOne(heavyExpected, onlyMissing);
    for (const int chunks : test::chunkCounts) {
        test::ForcedChunks forced(chunks);
        // Fresh copies are needed in each round because makeBookmarks changes the list it is
        // given.
        std::vector<LinkItem> cut = tree;
        LocalLinks::makeBookmarks(cut, onlyMissing);
        EXPECT_EQ(cut, expected) << chunks << " chunks";
        std::vector<LinkItem> heavy = heavyFirst;
        LocalLinks::makeBookmarks(heavy, onlyMissing);
        EXPECT_EQ(heavy, heavyExpected) << chunks << " chunks, heavy first";
    }
}

INSTANTIATE_TEST_SUITE_P(OnlyMissingOrAll, LocalLinksBookmarksTest, ::testing::Bool());

TEST(LocalLinksTest, LinkCountsWeighEveryTopLevelEntryWithItsMembers)
{
    const std::vector<LinkItem> tree{
        webLink(QStringLiteral("a")),
        group(QStringLiteral("g"),
              {webLink(QStringLiteral("b")), group(QStringLiteral("h"), {webLink(QStringLiteral("c"))})}),
        group(QStringLiteral("empty"))};
    // A group counts itself and everything below it: g, b, h and c make 4. An empty group still
    // weighs 1.
    EXPECT_EQ(LocalLinks::linkCounts(tree), (std::vector<qint64>{1, 4, 1}));
}

} // namespace
} // namespace marbletray
