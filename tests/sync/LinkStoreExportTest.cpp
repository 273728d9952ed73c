/*
 * Checks what an export file holds and how it is hashed: the content hash follows links, settings
 * and tombstones but not the time or host name, a file decodes to what went in, and encoding in
 * pieces gives the bytes of a single pass. The helpers build names, links and whole trees that are
 * awkward to escape or to split, and the test of the pieces runs them against a reference encoded
 * in one go. The other tests change a store or a copy of its export data and compare hashes,
 * checksums or decoded fields. Debug mode and the host name are process-wide, so the fixture puts
 * them back, and time is advanced by hand through a fake clock.
 */
#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
#include "support/ForcedChunks.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"
#include "widgets/CalendarManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace marbletray {
namespace {

using test::FakeClock;

class LinkStoreExportTest : public ::testing::Test
{
protected:
    // Debug mode belongs to the process, not to a store, so a test must not start with what ran
    // before it.
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override
    {
        // The last test leaves debug mode on; without this it would reach whatever runs next in
        // the process.
        DebugModeManager::shared().disableDebugMode();
        // Takes back the host name forced by the hash test; nullopt means no forced name.
        HostName::setForTesting(std::nullopt);
    }

    // Members are built in the order written and destroyed in reverse: the temporary environment
    // stands before the clock is installed and the shared Defaults are asked for, and it goes
    // last.
    test::TempEnvironment env;
    FakeClock::Guard clock = FakeClock::install();
    Defaults& defaults = Defaults::instance();
};

// The cases run in order on one store and their changes add up, so each takes its own export just
// before its change. The tombstone case needs the link added at the start, which the cases before
// it leave in place.
TEST_F(LinkStoreExportTest, ContentHashFollowsContentNotDescription)
{
    LinkStore store(defaults);
    store.addLink(test::webLink(QStringLiteral("A")));
    struct Case
    {
        // Names the case in a failure; the change runs between the two exports, and changesHash
        // says whether their hashes must differ.
        const char* what;
        std::function<void()> change;
        bool changesHash;
    };
    const Case cases[] = {
        {"a minute later", [this] { clock->advanceMs(60000); }, false},
        {"another host name", [] { HostName::setForTesting(QStringLiteral("Other machine")); }, false},
        {"calendar maxEvents", [] { CalendarManager::shared().setMaxEvents(2); }, true},
        {"a tombstone", [&store] { store.removeLink(store.links().front()); }, true},
        {"a slot",
         [] {
             BriskLaunchManager::shared().setWebLink(1, QStringLiteral("W"), QStringLiteral("https://w.org"),
                                                     QByteArray("png"), std::nullopt, std::nullopt, true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkStore::ExportResult before = store.exportJSON();
        c.change();
        const LinkStore::ExportResult after = store.exportJSON();
        EXPECT_EQ(before.contentHash != after.contentHash, c.changesHash);
        // SHA-256 has 32 bytes, written as 64 hex digits.
        EXPECT_EQ(after.contentHash.size(), 64);
    }
}

// The hash taken while exporting and the one computed from the decoded file must agree, or a
// reader would take an unchanged file for a changed one. The tree has a slash in a name, text
// outside ASCII, and a removed link, so that a tombstone goes through the round trip too.
TEST_F(LinkStoreExportTest, OurFileDecodedHashesToTheExportsHash)
{
    LinkStore store(defaults);
    LinkItem note = LinkItem::makeNote(QStringLiteral("N/ote"));
    note.noteContent = QStringLiteral("texte «é»");
    store.addLink(test::group(QStringLiteral("G"), {note, test::webLink(QStringLiteral("W"))}));
    // Not a whole number of seconds, so what is dated from here on differs from the earlier dates
    // in its milliseconds as well.
    clock->advanceMs(1234);
    CalendarManager::shared().setIconColor(QStringLiteral("blue"));
    store.removeLink(store.links().front().children->back());

    const LinkStore::ExportResult result = store.exportJSON();
    QString error;
    const std::optional<ExportData> decoded = ExportCoding::decode(result.data, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(LinkStore::contentHash(*decoded), result.contentHash);
    // The checksum covers the links alone, in their checksum encoding; the content hash above also
    // takes in settings, settings date and tombstones.
    EXPECT_EQ(decoded->checksum,
              LinkStore::sha256Hex(LinkCoding::encodeLinks(decoded->links, LinkCoding::checksumEncoder())));
    EXPECT_EQ(decoded->version, 6);
    EXPECT_EQ(decoded->lastModifiedByMachineId, store.machineId());
    EXPECT_TRUE(decoded->settingsModifiedAt);
    ASSERT_TRUE(decoded->briskLaunchApps);
    // Five entries are exported although this test fills no slot.
    EXPECT_EQ(decoded->briskLaunchApps->size(), 5u);
}

// Names that hold every kind of character the writers must escape or carry: quotes,
// backslashes, slashes, brackets and commas, control characters, characters outside the
// basic plane, right-to-left text, a line separator, NUL and a lone surrogate.
QString nameOfEveryKind(int n)
{
    // Nine kinds, picked by the remainder: n = 10 gives 10 % 9 = 1, the quoted name, with " 10"
    // added. The number keeps two names of the same kind apart.
    static const QString kinds[] = {
        QStringLiteral("plain"),
        QStringLiteral("\"quoted\", [bracketed], {braced}, a,b"),
        QStringLiteral("back\\slash \\\" and / slash"),
        QStringLiteral("tab\tline\nreturn\r\x01\x1f"),
        QStringLiteral("Café ☕ 🎉 𝄞"),
        QStringLiteral("שלום \u202eright-to-left"),
        QStringLiteral("line\u2028separator"),
        QString(QChar(u'\0')) + QStringLiteral("nul"),
        QString(QChar(0xD800)) + QStringLiteral(" lone surrogate"),
    };
    return kinds[n % std::size(kinds)] + QStringLiteral(" %1").arg(n);
}

// Links of every kind, `count` of them: addresses, notes with text and rich text, files and
// folders under the home folder (made portable), empty groups.
std::vector<LinkItem> linksOfEveryKind(int count, int from = 0)
{
    std::vector<LinkItem> links;
    for (int n = from; n < from + count; ++n) {
        const QString name = nameOfEveryKind(n);
        // Five kinds of link against nine kinds of name: the two cycles share no factor, so any 45
        // links in a row hold every pairing once.
        switch (n % 5) {
        case 0:
        case 1:
            links.push_back(
                test::webLink(name, QStringLiteral("https://example.org/a/") + QString::number(n)));
            break;
        case 2: {
            LinkItem note = LinkItem::makeNote(name);
            // Quotes, brackets, braces and commas inside a string: code that looked for the end of
            // a link by punctuation alone would cut the note here.
            note.noteContent = QStringLiteral("{\\rtf1 \"]\" } , [\n") + name;
            note.noteRTFData = QByteArray("{\\rtf1 \"}\" ]\n");
            links.push_back(note);
            break;
        }
        case 3:
            // n is 3, 8, 13 and so on here, odd and even in turn, so files and folders alternate.
            links.push_back(LinkItem::make(name,
                                           QDir::homePath() + QStringLiteral("/file ") + QString::number(n),
                                           n % 2 ? LinkType::File : LinkType::Folder));
            break;
        default:
            links.push_back(test::group(name));
            break;
        }
    }
    return links;
}

// A chain of groups down to the deepest level a tree holds, its links at every level.
LinkItem deepChain(int n)
{
    // Three groups inside one another, the links of the innermost on the fourth level. For n = 0
    // those are links 4, 5 and 6: an empty group and two addresses.
    return test::group(nameOfEveryKind(n),
                       {test::webLink(nameOfEveryKind(n + 1)),
                        test::group(nameOfEveryKind(n + 2),
                                    {test::group(nameOfEveryKind(n + 3), linksOfEveryKind(3, n + 4))})});
}

// One tree for the test of the pieces, with the words that name it in a failure.
struct TreeShape
{
    const char* what;
    std::vector<LinkItem> links;
};

// Each shape puts the weight somewhere else, since the cuts between pieces fall differently when a
// single group holds nearly everything, when the top level is long, or when there is nothing to
// cut.
std::vector<TreeShape> treeShapes()
{
    const auto heavy = [](int count) {
        return test::group(QStringLiteral("heavy"), linksOfEveryKind(count));
    };
    std::vector<TreeShape> shapes;
    shapes.push_back({"empty", {}});
    shapes.push_back({"one top-level link", linksOfEveryKind(1)});
    shapes.push_back({"a heavy first group",
                      {heavy(600), test::webLink(QStringLiteral("a")), test::webLink(QStringLiteral("b"))}});
    std::vector<LinkItem> middle = linksOfEveryKind(20);
    // Ten links before the group and ten after it, so a piece boundary can fall on either side of
    // it.
    middle.insert(middle.begin() + 10, heavy(600));
    shapes.push_back({"a heavy middle group", middle});
    std::vector<LinkItem> last = linksOfEveryKind(3);
    last.push_back(heavy(600));
    shapes.push_back({"a heavy last group", last});
    shapes.push_back({"one group holding everything", {heavy(800)}});
    shapes.push_back({"thousands of top-level links", linksOfEveryKind(3000)});
    std::vector<LinkItem> chains;
    for (int n = 0; n < 120; ++n) {
        // Steps of ten keep n % 5 at 0, so each chain ends in the same kinds of link, while the
        // kinds of name still change from chain to chain.
        chains.push_back(deepChain(n * 10));
    }
    shapes.push_back({"deep chains", chains});
    std::vector<LinkItem> empties;
    for (int n = 0; n < 100; ++n) {
        empties.push_back(test::group(QStringLiteral("empty %1").arg(n)));
        // Ten of the hundred rounds add a group whose one member is itself empty, so 110 groups
        // stand at the top level.
        if (n % 10 == 0) {
            empties.push_back(
                test::group(QStringLiteral("holding %1").arg(n), {test::group(QStringLiteral("inner"))}));
        }
    }
    shapes.push_back({"empty groups", empties});
    std::vector<LinkItem> notes;
    for (int n = 0; n < 300; ++n) {
        LinkItem note = LinkItem::makeNote(nameOfEveryKind(n));
        // Few links but much text, about 2000 characters each: the weight lies in bytes, not in
        // the number of links.
        note.noteContent = QString(2000, QChar(u'x')) + nameOfEveryKind(n);
        notes.push_back(note);
    }
    shapes.push_back({"notes", notes});
    return shapes;
}

// The content hash written out by one pass: the links' checksum encoding, the settings, the
// settings date and the tombstones.
QString onePassContentHash(const ExportData& document)
{
    const LinkCoding::Coder& coder = LinkCoding::checksumEncoder();
    return LinkStore::sha256Hex(
        LinkCoding::encodeLinks(document.links, coder) + ExportCoding::settingsEncoding(document) +
        (document.settingsModifiedAt
             ? LinkCoding::dump(
                   LinkCoding::encodeDate(*document.settingsModifiedAt, LinkCoding::DateStyle::Iso8601),
                   coder)
             : QByteArray("null")) +
        LinkCoding::dump(ExportCoding::toJson(document.deletedTombstones.value_or(LinkStore::Tombstones{})),
                         coder));
}

// What an index of two texts would print: where they part.
std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype at = 0;
    // When one text is the start of the other, the loop stops at the shorter one's end, and that
    // is the place reported.
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    // Shows 80 bytes from 40 before the parting: for byte 100 those from 60 on, for byte 10 those
    // from the start, as qMax keeps the position from going below zero.
    return "they part at byte " + std::to_string(at) + ": \"" +
           a.mid(qMax<qsizetype>(0, at - 40), 80).toStdString() + "\" against \"" +
           b.mid(qMax<qsizetype>(0, at - 40), 80).toStdString() + "\"";
}

// The export encoded in pieces on several threads is the one-pass writer's, byte for byte,
// with its checksum and content hash, for every shape of tree and every number of pieces;
// the file reads back as the same tree.
TEST_F(LinkStoreExportTest, TheFileInPiecesIsTheOnePassFileForEveryShapeAndEveryCount)
{
    LinkStore store(defaults);
    for (const TreeShape& shape : treeShapes()) {
        // Settings and dates come from the store once per shape and only the links are replaced,
        // so reference and export differ in nothing but how they are encoded.
        ExportData document = store.unencodedExport();
        document.links = shape.links;
        // The plain twin: one pass over the whole tree for the file, its checksum and its hash.
        ExportData portable = document;
        // The reference has its paths made portable first, while encodeExport below gets the tree
        // as built; equal bytes therefore also show that the export converts the paths itself.
        portable.links = LinkStore::makePortable(document.links);
        const QByteArray links = LinkCoding::encodeLinks(portable.links, LinkCoding::checksumEncoder());
        portable.checksum = LinkStore::sha256Hex(links);
        const QByteArray onePass = ExportCoding::encode(portable, LinkCoding::exportEncoder());
        const QString onePassHash = onePassContentHash(portable);
        for (const int chunks : test::chunkCounts) {
            SCOPED_TRACE(std::string(shape.what) + ", " + std::to_string(chunks) + " chunks");
            // Holds the number of pieces for the rest of this round; it must be in place before
            // the export and the snapshot are made.
            test::ForcedChunks forced(chunks);
            const LinkStore::ExportResult exported = LinkStore::encodeExport(document, true);
            // Compared as a truth value, so that a failure prints the place of the difference and
            // not two whole files.
            ASSERT_TRUE(exported.data == onePass) << firstDifference(exported.data, onePass);
            EXPECT_EQ(exported.contentHash, onePassHash);
            // The snapshot reaches the checksum and the hash by its own call, so it is held to the
            // same reference.
            const ExportSnapshot snapshot = LinkStore::snapshotOf(document);
            EXPECT_EQ(snapshot.document.checksum, portable.checksum);
            EXPECT_EQ(snapshot.contentHash, onePassHash);
            QString error;
            const std::optional<ExportData> decoded =
                ExportCoding::decode(exported.data, &error, LinkCoding::DateSource::Own);
            ASSERT_TRUE(decoded) << error.toStdString();
            // Trees are compared through their checksum encoding, which takes in nested links as
            // well.
            EXPECT_TRUE(LinkCoding::encodeLinks(decoded->links, LinkCoding::checksumEncoder()) == links);
            EXPECT_EQ(decoded->checksum, portable.checksum);
            EXPECT_EQ(LinkStore::contentHash(*decoded), onePassHash);
            EXPECT_EQ(LinkStore::contentHash(portable), onePassHash);
        }
    }
}

// A large collection with one big folder first, cut as this machine cuts it: the file reads.
TEST_F(LinkStoreExportTest, ALargeTreeWithABigFirstFolderReadsBack)
{
    LinkStore store(defaults);
    ExportData document = store.unencodedExport();
    document.links = {test::group(QStringLiteral("big"), linksOfEveryKind(6000)),
                      test::webLink(QStringLiteral("a")), test::webLink(QStringLiteral("b"))};
    const LinkStore::ExportResult exported = LinkStore::encodeExport(document, true);
    QString error;
    const std::optional<ExportData> decoded =
        ExportCoding::decode(exported.data, &error, LinkCoding::DateSource::Own);
    ASSERT_TRUE(decoded) << error.toStdString();
    // Counts the top level only; the 6000 links inside the first group are covered by the hash
    // below.
    EXPECT_EQ(decoded->links.size(), 3u);
    EXPECT_EQ(LinkStore::contentHash(*decoded), exported.contentHash);
}

// An export file read back is checked against the content it was to hold: the file itself
// passes; the form the pieces once made of a heavy first group, a file cut short, another
// tree's file and no JSON at all do not.
TEST_F(LinkStoreExportTest, AFileReadBackMustHoldTheContentItWasWrittenFor)
{
    LinkStore store(defaults);
    store.addLink(test::group(QStringLiteral("G"), linksOfEveryKind(30)));
    store.addLink(test::webLink(QStringLiteral("after")));
    const LinkStore::ExportResult exported = store.exportJSON();
    // The check is made for one content hash and then takes any bytes: an empty string means they
    // hold that content, otherwise it returns the problem in words.
    const auto check = LinkStore::readsBackAs(exported.contentHash);
    EXPECT_EQ(check(exported.data), QString());

    QByteArray cut = exported.data;
    const qsizetype links = cut.indexOf("\"links\": [");
    // Without a match the position would be -1 and the replacement below would have no line to
    // work on.
    ASSERT_GE(links, 0);
    // Replaces from the key up to, but not including, the line break, so the line that opens the
    // links array becomes a lone comma and the links after it lose their array.
    cut.replace(links, cut.indexOf('\n', links) - links, ",");
    LinkStore other(defaults);
    other.addLink(test::webLink(QStringLiteral("another tree")));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } wrong[] = {
        {"its links line cut", cut},
        {"cut short", exported.data.left(exported.data.size() / 2)},
        {"another tree", other.exportJSON().data},
        {"no JSON", "not an export"},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : wrong) {
        SCOPED_TRACE(what);
        const QString problem = check(bytes);
        EXPECT_TRUE(problem.startsWith(QLatin1String("the file written does not read back")))
            << problem.toStdString();
    }
}

TEST_F(LinkStoreExportTest, OldTombstonesAndAMissingSettingsDate)
{
    LinkStore store(defaults);
    store.addLink(test::webLink(QStringLiteral("old")));
    const LinkItem old = store.links().front();
    store.removeLink(old);
    // The removal is dated before the jump, so its tombstone is 181 days old at export. That is
    // 15,638,400,000 ms, more than a 32-bit int holds, hence the LL.
    clock->advanceMs(181LL * 86400 * 1000);
    // Comes after the link changes, so that nothing later in the test sets a date again.
    store.setLocalSettingsModifiedAt(std::nullopt);

    const ExportData d = store.currentExportData();
    // The tombstones are present but empty: the old one is left out of the export.
    EXPECT_TRUE(d.deletedTombstones->empty());
    EXPECT_FALSE(d.settingsModifiedAt);
    // The file leaves the key out altogether, while the hash puts "null" in its place.
    EXPECT_FALSE(store.exportJSON().data.contains("settingsModifiedAt"));
    // The hash's settings-date part is "null" and its tombstone part an empty object.
    const QByteArray links = LinkCoding::encodeLinks(d.links, LinkCoding::checksumEncoder());
    EXPECT_EQ(LinkStore::contentHash(d),
              LinkStore::sha256Hex(links + ExportCoding::settingsEncoding(d) + "null{}"));
    // The only link was removed, so the checksum is that of an empty array.
    EXPECT_EQ(d.checksum, LinkStore::sha256Hex("[]"));
}

TEST_F(LinkStoreExportTest, TheContentHashLeavesOutTheGlobalShortcut)
{
    // Machines keep their own shortcut: were it hashed, two machines with different ones
    // would never find the file equal to their own content and would rewrite it in turn.
    LinkStore store(defaults);
    const ExportData base = store.currentExportData();
    // Each change below dereferences the general settings, so the test stops here if they are
    // missing.
    ASSERT_TRUE(base.generalSettings);
    struct Case
    {
        const char* what;
        std::function<void(ExportGeneralSettings&)> change;
        bool sameHash;
    };
    const Case cases[] = {
        {"shortcut switched off", [](ExportGeneralSettings& g) { g.globalShortcutEnabled = false; }, true},
        {"other key", [](ExportGeneralSettings& g) { g.globalShortcutKeyCode = 0x41; }, true},
        {"other modifiers", [](ExportGeneralSettings& g) { g.globalShortcutModifiers = 0x4000000; }, true},
        {"other tray icon", [](ExportGeneralSettings& g) { g.menuletIcon = QStringLiteral("star"); }, false},
        {"quit confirmation",
         [](ExportGeneralSettings& g) { g.confirmBeforeQuit = !g.confirmBeforeQuit.value_or(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so no change carries over to the next. The last two cases
        // show that general settings do count in the hash, and that leaving out the shortcut is an
        // exception.
        ExportData changed = base;
        c.change(*changed.generalSettings);
        EXPECT_EQ(LinkStore::contentHash(changed) == LinkStore::contentHash(base), c.sameHash);
    }
}

// The setting is written before debug mode goes on and must still be exported with it on, as must
// the store's own machine id; the links exported are those added in debug mode.
TEST_F(LinkStoreExportTest, DebugModeKeepsGeneralSettingsAndMachineIdPlain)
{
    defaults.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("star"));
    LinkStore store(defaults);
    DebugModeManager::shared().enableDebugMode();
    store.addLink(test::webLink(QStringLiteral("debug only")));
    const ExportData d = store.currentExportData();
    EXPECT_EQ(d.generalSettings->menuletIcon, QStringLiteral("star"));
    EXPECT_EQ(d.lastModifiedByMachineId, store.machineId());
    EXPECT_EQ(test::names(d.links), QStringList{QStringLiteral("debug only")});
}

} // namespace
} // namespace marbletray
