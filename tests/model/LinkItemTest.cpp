/*
 * Pins down how a single LinkItem is built, compared and read, and how the LinkList holding a
 * group's members behaves when copied. Items come either from the make functions, where ids, dates
 * and bookmarks are filled in, or from a default LinkItem whose fields are set by hand so that a
 * query depends on those fields alone. Temporary folders supply real and missing paths, and a
 * LogCapture opened just before the calls under test shows whether a bookmark attempt reported an
 * error. The cases share no state beyond the UUID pattern.
 */
#include "model/LinkItem.h"

#include "platform/files/Bookmarks.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace marbletray;
using marbletray::test::FakeClock;
using marbletray::test::LogCapture;

namespace {

// Anchored at both ends and limited to upper-case hex, so braces, lower case or extra text around
// a UUID make the match fail.
const QRegularExpression
    upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns a
// value; the path is returned even if opening failed. The QFile destructor closes the file, so the
// content is on disk once the caller has the path.
QString writeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content");
    return path;
}

} // namespace

TEST(LinkItemTest, linkTypeRawTextsAreExact)
{
    const std::vector<std::pair<LinkType, const char*>> kinds = {
        {LinkType::File, "file"},   {LinkType::Folder, "folder"}, {LinkType::Url, "url"},
        {LinkType::Group, "group"}, {LinkType::Note, "note"},
    };
    // Each pair is checked in both directions, so a text changed on the writing side alone would
    // fail here as well as one changed on the reading side.
    for (const auto& [type, text] : kinds) {
        EXPECT_EQ(rawValue(type), QLatin1String(text));
        EXPECT_EQ(linkTypeFromRaw(QLatin1String(text)), std::optional<LinkType>(type));
    }
    // Parsing is exact: a different case, a surrounding space, an unknown word and the empty text
    // all give no type instead of a default one.
    for (const char* other : {"File", "URL", "link", "", " file", "file "}) {
        EXPECT_FALSE(linkTypeFromRaw(QLatin1String(other)).has_value()) << other;
    }
}

TEST(LinkItemTest, makeFillsIdentityAndDates)
{
    // The dates below are compared for equality, which a running clock would break between make
    // and the check.
    const auto clock = FakeClock::install();
    const LinkItem a =
        LinkItem::make(QStringLiteral("A"), QStringLiteral("https://example.org"), LinkType::Url);
    // Same arguments as for the first item, so whatever differs between the two was generated by
    // make.
    const LinkItem b =
        LinkItem::make(QStringLiteral("A"), QStringLiteral("https://example.org"), LinkType::Url);

    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.stableId, b.stableId);
    // Name, path, type and dates agree here; the generated ids alone make the items unequal.
    EXPECT_NE(a, b);
    EXPECT_TRUE(upperUuid.match(a.stableId).hasMatch()) << a.stableId.toStdString();
    EXPECT_EQ(a.createdAt, std::optional<QDateTime>(clock->now()));
    EXPECT_EQ(a.modifiedAt, std::optional<QDateTime>(clock->now()));
    // Each optional is tested for presence, so one expectation covers the whole group: a single
    // field set by make turns it false.
    EXPECT_FALSE(a.children || a.customIconName || a.customIconColor || a.faviconData);
    EXPECT_FALSE(a.noteContent || a.noteRTFData || a.noteColoredInMenu || a.contentModifiedAt);
}

TEST(LinkItemTest, makeForMissingPathLogsOneErrorAndHasNoBookmark)
{
    QTemporaryDir dir;
    for (LinkType type : {LinkType::File, LinkType::Folder}) {
        // A new capture per type, so the count of one line holds for File and for Folder
        // separately.
        LogCapture capture;
        const LinkItem item =
            LinkItem::make(QStringLiteral("Gone"), dir.filePath(QStringLiteral("missing")), type);
        EXPECT_FALSE(item.bookmarkData.has_value());
        const auto lines = capture.lines();
        // Fatal, since the checks below index the first line and would read past the end of an
        // empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_EQ(lines[0].category, QStringLiteral("LinkItem"));
        // The error text names a path: private by default.
        EXPECT_EQ(lines[0].message, QStringLiteral("Erreur création bookmark: <private>"));
    }
}

TEST(LinkItemTest, makeForExistingFileMakesABookmark)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("doc.txt"));
    // One capture spans both calls, so the empty log at the end speaks for the file and the folder
    // alike.
    LogCapture capture;
    const LinkItem file = LinkItem::make(QStringLiteral("Doc"), path, LinkType::File);
    const LinkItem folder = LinkItem::make(QStringLiteral("Dir"), dir.path(), LinkType::Folder);
    EXPECT_TRUE(file.bookmarkData.has_value());
    EXPECT_TRUE(folder.bookmarkData.has_value());
    EXPECT_TRUE(capture.lines().empty());
}

// The path doesn't exist, so creating a bookmark for it would fail and log an error. The empty log
// therefore shows that a bookmark passed in is taken as it is, without a creation attempt and
// without checking its bytes.
TEST(LinkItemTest, givenBookmarkIsKept)
{
    LogCapture capture;
    const QByteArray given("opaque bookmark");
    const LinkItem item =
        LinkItem::make(QStringLiteral("X"), QStringLiteral("/nowhere/at/all"), LinkType::File, given);
    EXPECT_EQ(item.bookmarkData, std::optional<QByteArray>(given));
    EXPECT_TRUE(capture.lines().empty());
}

// The first three items point at a file that exists, so a bookmark could have been made for it;
// its absence comes from the type and not from a failed attempt, which would have logged.
TEST(LinkItemTest, otherKindsNeverGetBookmarks)
{
    QTemporaryDir dir;
    const QString existing = writeFile(dir, QStringLiteral("f"));
    LogCapture capture;
    const std::vector<LinkItem> items = {
        LinkItem::make(QStringLiteral("U"), existing, LinkType::Url),
        LinkItem::make(QStringLiteral("G"), existing, LinkType::Group),
        LinkItem::make(QStringLiteral("N"), existing, LinkType::Note),
        LinkItem::makeGroup(QStringLiteral("Group")),
        LinkItem::makeNote(QStringLiteral("Note")),
    };
    for (const LinkItem& item : items) {
        EXPECT_FALSE(item.bookmarkData.has_value()) << item.name.toStdString();
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LinkItemTest, groupsAndNotesHaveTheirOwnShape)
{
    const LinkItem group = LinkItem::makeGroup(QStringLiteral("G"));
    EXPECT_EQ(group.type, LinkType::Group);
    EXPECT_TRUE(group.isGroup());
    EXPECT_TRUE(group.path.isEmpty());
    // A group has a member list from the start, present but empty, which is not the same as having
    // none. The check is fatal because the next line dereferences the optional.
    ASSERT_TRUE(group.children.has_value());
    EXPECT_TRUE(group.children->empty());

    const LinkItem note = LinkItem::makeNote(QStringLiteral("N"));
    // Same name as the first note, to show that the path is unique per note and not derived from
    // the name.
    const LinkItem other = LinkItem::makeNote(QStringLiteral("N"));
    EXPECT_EQ(note.type, LinkType::Note);
    EXPECT_FALSE(note.isGroup());
    ASSERT_TRUE(note.path.startsWith(QLatin1String("brisknote://")));
    EXPECT_TRUE(upperUuid.match(note.path.mid(12)).hasMatch()) << note.path.toStdString();
    EXPECT_NE(note.path, other.path);
    EXPECT_FALSE(note.children.has_value());
}

TEST(LinkItemTest, equalityAndHashCoverEveryField)
{
    const LinkItem base = LinkItem::make(QStringLiteral("W"), QStringLiteral("https://a.org"), LinkType::Url);
    LinkItem copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy), qHash(base));
    // Equal items must also hash alike under a seed other than the default, as hash containers may
    // pass one.
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));

    copy.faviconData = QByteArray("icon");
    EXPECT_NE(copy, base);

    LinkItem withChild = LinkItem::makeGroup(QStringLiteral("G"));
    // Copied rather than made by a second makeGroup call, which would generate other ids and make
    // the groups unequal before any member is added.
    LinkItem sameChild = withChild;
    withChild.children->push_back(base);
    sameChild.children->push_back(base);
    EXPECT_EQ(withChild, sameChild);
    EXPECT_EQ(qHash(withChild), qHash(sameChild));
    // Only a nested member changes while the group's own fields stay equal, so the comparison has
    // to descend into the children.
    sameChild.children->front().name = QStringLiteral("renamed");
    EXPECT_NE(withChild, sameChild);

    // An empty list and no list differ.
    LinkItem noList = LinkItem::makeGroup(QStringLiteral("G"));
    // Again a copy, so that after the reset the two groups differ in nothing but the presence of
    // the list.
    LinkItem emptyList = noList;
    noList.children.reset();
    EXPECT_NE(noList, emptyList);
}

TEST(LinkItemTest, uuidTextIsUpperCaseWithoutBraces)
{
    // The input is lower case and in braces, the form QUuid itself prints, so the expected text
    // proves that both are changed.
    const QUuid id = QUuid::fromString(QStringLiteral("{abcdef01-2345-6789-abcd-ef0123456789}"));
    EXPECT_EQ(uuidString(id), QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    const QString fresh = newUuidString();
    EXPECT_TRUE(upperUuid.match(fresh).hasMatch());
    EXPECT_NE(fresh, newUuidString());
}

TEST(LinkItemTest, networkLinks)
{
    struct Case
    {
        LinkType type;
        const char* path;
        bool network;
    };
    const std::vector<Case> cases = {
        {LinkType::Url, "smb://server/share", true},
        {LinkType::Url, "SMB://SERVER/share", true},
        {LinkType::Url, "afp://mac.local/Public", true},
        {LinkType::Url, "nfs://nas/export", true},
        {LinkType::Url, "Vnc://screen", true},
        {LinkType::Url, "ftp://files.example.org", false},
        {LinkType::Url, "https://smb.example.org", false},
        {LinkType::Url, " smb://leading-space", false},
        {LinkType::File, "smb://server/share", false},
        {LinkType::Folder, "nfs://nas/export", false},
        {LinkType::Group, "", false},
    };
    for (const Case& c : cases) {
        // Built by hand rather than with make, which would try to create bookmarks for the File
        // and Folder rows.
        LinkItem item;
        item.type = c.type;
        item.path = QLatin1String(c.path);
        EXPECT_EQ(item.isNetworkLink(), c.network) << c.path;
    }
}

TEST(LinkItemTest, brokenOnlyForMissingFilesAndFolders)
{
    QTemporaryDir dir;
    const QString existing = writeFile(dir, QStringLiteral("here"));
    const QString missing = dir.filePath(QStringLiteral("gone"));
    struct Case
    {
        LinkType type;
        QString path;
        bool broken;
    };
    // The missing path is used for Url and Note as well: there it doesn't count as broken, because
    // only File and Folder paths are looked up on disk.
    const std::vector<Case> cases = {
        {LinkType::File, existing, false},     {LinkType::File, missing, true},
        {LinkType::Folder, dir.path(), false}, {LinkType::Folder, missing, true},
        {LinkType::Url, missing, false},       {LinkType::Group, QString(), false},
        {LinkType::Note, missing, false},
    };
    for (const Case& c : cases) {
        LinkItem item;
        item.type = c.type;
        item.path = c.path;
        EXPECT_EQ(item.isBroken(), c.broken) << rawValue(c.type).toStdString() << " " << c.path.toStdString();
    }
}

TEST(LinkItemTest, secureUrl)
{
    QTemporaryDir dir;
    const QString original = writeFile(dir, QStringLiteral("before.txt"));
    // The bookmark must be made before the rename below, so that it was taken under the old name
    // and has to follow the file to the new one.
    const Bookmarks::Created bookmark = Bookmarks::create(original);
    ASSERT_TRUE(bookmark.ok()) << bookmark.error.toStdString();
    const QString renamed = dir.filePath(QStringLiteral("after.txt"));
    ASSERT_TRUE(QFile::rename(original, renamed));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    struct Case
    {
        const char* name;
        LinkType type;
        QString path;
        std::optional<QByteArray> bookmark;
        std::optional<QUrl> expected;
    };
    // Kinds that aren't files give no URL at all. Without a bookmark the path is turned into a URL
    // even if nothing exists there. With one, the bookmark wins over the stored path: the last row
    // still says before.txt and yields after.txt.
    const std::vector<Case> cases = {
        {"group", LinkType::Group, QString(), std::nullopt, std::nullopt},
        {"note", LinkType::Note, QStringLiteral("brisknote://X"), std::nullopt, std::nullopt},
        {"url", LinkType::Url, QStringLiteral("https://a.org"), std::nullopt, std::nullopt},
        {"file without bookmark, missing", LinkType::File, missing, std::nullopt,
         QUrl::fromLocalFile(missing)},
        {"folder without bookmark", LinkType::Folder, dir.path(), std::nullopt,
         QUrl::fromLocalFile(dir.path())},
        {"file renamed since its bookmark", LinkType::File, original, bookmark.data,
         QUrl::fromLocalFile(renamed)},
    };
    // Opened after the setup, so it covers just the getSecureURL calls; none of the rows, the
    // missing file included, may log.
    LogCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkItem item;
        item.type = c.type;
        item.path = c.path;
        item.bookmarkData = c.bookmark;
        EXPECT_EQ(item.getSecureURL(), c.expected);
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LinkItemTest, secureUrlFallsBackToPathWhenBookmarkFails)
{
    LinkItem item;
    item.type = LinkType::File;
    item.path = QStringLiteral("/no/such/file");
    // Bytes that can't be resolved: the failure is logged once and the URL is built from the path,
    // even though that path doesn't exist either.
    item.bookmarkData = QByteArray("not a bookmark of ours");
    LogCapture capture;
    EXPECT_EQ(item.getSecureURL(), std::optional<QUrl>(QUrl::fromLocalFile(item.path)));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::Error);
    EXPECT_EQ(lines[0].message, QStringLiteral("Erreur résolution bookmark: <private>"));
}

TEST(LinkListTest, ACopySharesMembersUntilOneSideChanges)
{
    LinkItem leaf = LinkItem::make(QStringLiteral("leaf"), QStringLiteral("https://a.example"), LinkType::Url);
    LinkItem inner = LinkItem::makeGroup(QStringLiteral("inner"));
    inner.children->push_back(leaf);
    LinkItem outer = LinkItem::makeGroup(QStringLiteral("outer"));
    outer.children->push_back(inner);

    LinkItem copy = outer;
    // Copying an item copies no members; both sides point at one list until an edit detaches it.
    EXPECT_TRUE(copy.children->sharesWith(*outer.children));
    EXPECT_EQ(copy, outer);

    // A change deep in the copy leaves the original as it was, and copies only the lists on
    // the way down.
    copy.children->edit()[0].children->edit()[0].name = QStringLiteral("renamed");
    // The original is read with at(), which leaves sharing alone, whereas edit() above detached
    // the outer list and then the inner one in the copy.
    EXPECT_EQ(outer.children->at(0).children->at(0).name, QStringLiteral("leaf"));
    EXPECT_EQ(copy.children->at(0).children->at(0).name, QStringLiteral("renamed"));
    EXPECT_FALSE(copy.children->sharesWith(*outer.children));
    EXPECT_NE(copy, outer);

    // Reading never copies; a list held once is changed in place.
    LinkList members = *outer.children;
    // The size is read through a const reference; the list must still be shared afterwards.
    const LinkList& read = members;
    EXPECT_EQ(read.size(), 1u);
    EXPECT_TRUE(members.sharesWith(*outer.children));
    // The copy detached its list earlier, so dropping this one leaves members as the sole holder.
    // It keeps the one group it had, and the push makes two.
    outer.children.reset();
    members.push_back(leaf);
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, QStringLiteral("inner"));
}
