/*
 * Checks PreparedImport, through read() for bytes and readFile() for a path, against a slow
 * reference. manyImportRecords() builds a long list of mixed JSON records; its text goes to
 * PreparedImport and the list itself to importedOneByOne(), and links, skipped count and report
 * are then compared. The comparisons are repeated under forced chunk counts, because splitting the
 * list must not change the result. Other tests damage the bytes of a small document or look at
 * bookmarks alone. The TempEnvironment has to outlive reading and comparing, since its files
 * decide which links get a bookmark.
 */
#include "sync/PreparedImport.h"

#include "model/LinkCoding.h"
#include "platform/Strings.h"
#include "platform/files/Bookmarks.h"
#include "platform/files/HomeDirectory.h"
#include "platform/look/PlainText.h"
#include "support/ForcedChunks.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "sync/ImportValidation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace marbletray {
namespace {

using ojson = nlohmann::ordered_json;

// Enough top-level records, of every kind, for the import to split them over threads.
constexpr int importRecordCount = 3000;

// nlohmann::json keeps text as UTF-8 in std::string, and dump() throws on invalid UTF-8 by
// default, so Qt text passes through here before it enters a record.
std::string importUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Builds a complete record whose id, default name and stableId all derive from `n`, so two records
// with different numbers can be told apart. Callers then add, change or erase keys to get the odd
// cases.
ojson importRecord(int n, const char* type, const QString& path, const QString& name = {})
{
    ojson r = ojson::object();
    // `n` fills the last group of the UUID in decimal, padded to 12 digits: 5000 gives
    // 00000000-0000-4000-8000-000000005000.
    r["id"] = importUtf8(
        QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')))
            .toString(QUuid::WithoutBraces)
            .toUpper());
    // Null and empty differ here. The default QString() is null and gives "link 7" for n = 7,
    // while a QStringLiteral("") is not null and stays an empty name in the record.
    r["name"] = importUtf8(name.isNull() ? QStringLiteral("link %1").arg(n) : name);
    r["path"] = importUtf8(path);
    r["type"] = type;
    r["stableId"] = "stable-" + std::to_string(n);
    r["createdAt"] = "2024-05-06T07:08:09Z";
    return r;
}

// Groups nested `levels` deep under a group at the top, the last one holding a link.
ojson importChain(int n, int levels)
{
    ojson leaf = importRecord(n * 100 + 99, "url", QStringLiteral("https://deep.example/%1").arg(n));
    // Built from the inside out, one group for each number from `levels` down to 0, so levels = 2
    // wraps the link in three groups and the one numbered n * 100 ends up on top. The link takes n
    // * 100 + 99, so identities stay distinct only while `levels` is below 99.
    for (int level = levels; level >= 0; --level) {
        ojson g = importRecord(n * 100 + level, "group", QString());
        g["children"] = ojson::array({leaf});
        leaf = std::move(g);
    }
    return leaf;
}

// A list of links of every kind an export file holds, and of those it should not.
ojson manyImportRecords(const test::TempEnvironment& env)
{
    // This file is really written, so it and its parent folder can be given bookmarks. The missing
    // path below is only a name under the same directory.
    const QString present = env.writeFile(QStringLiteral("docs/present.txt"), "x");
    const QString folder = QFileInfo(present).path();
    const QString missing = env.filesDir() + QStringLiteral("/docs/missing.txt");
    ojson links = ojson::array();
    for (int n = 0; n < importRecordCount; ++n) {
        // Steps of 1000 leave room for the numbers of members, such as id + 1 to id + 5 in the
        // first case, without meeting the next record.
        const int id = n * 1000;
        // The kind of a record follows from its index, with 250 of each remainder among the 3000.
        // The bad-record cases pick their indices by this rule, so changing the cases or their
        // order also changes what those indices point at.
        switch (n % 12) {
        case 0: {
            // A group in a group, so that a member is reached only by recursion. The order of the
            // members matters: the AMemberOfAGroup case spoils children[1] of children[1], which
            // is the missing file here.
            ojson g = importRecord(id, "group", QString());
            ojson inner = importRecord(id + 1, "group", QString());
            inner["children"] =
                ojson::array({importRecord(id + 2, "file", present), importRecord(id + 3, "file", missing),
                              importRecord(id + 4, "url", QStringLiteral("https://a.example/"))});
            g["children"] = ojson::array({importRecord(id + 5, "folder", folder), inner});
            links.push_back(std::move(g));
            break;
        }
        case 1: {
            ojson note = importRecord(id, "note", QStringLiteral("brisknote://%1").arg(n));
            note["noteContent"] = "Some text";
            note["noteRTFData"] = importUtf8(QString::fromLatin1(QByteArray("{\\rtf1 note}").toBase64()));
            links.push_back(std::move(note));
            break;
        }
        case 2:
            links.push_back(importRecord(id, "file", present));
            break;
        case 3:
            links.push_back(importRecord(id, "file", missing));
            break;
        case 4:
            // Refused: a link without a name, an address without a path, a member without a name.
            if (n % 3 == 0) {
                links.push_back(
                    importRecord(id, "url", QStringLiteral("https://x.example/"), QStringLiteral("")));
            } else if (n % 3 == 1) {
                links.push_back(importRecord(id, "url", QStringLiteral("")));
            } else {
                ojson g = importRecord(id, "group", QString());
                g["children"] = ojson::array({importRecord(id + 1, "file", present, QStringLiteral(""))});
                links.push_back(std::move(g));
            }
            break;
        case 5:
            // Members of a record that is no group.
            links.push_back(importRecord(id, "url", QStringLiteral("https://stray.example/")));
            // The same list holds a present and a missing file, under a record of type "url". This
            // is what fills strayMembers in the report.
            links.back()["children"] =
                ojson::array({importRecord(id + 1, "file", present), importRecord(id + 2, "file", missing)});
            break;
        case 6:
            // A file that already has a bookmark keeps it.
            links.push_back(importRecord(id, "file", present));
            // The path exists, so a new bookmark could be made for it. If the import replaced the
            // given one, the comparison of links would show it.
            links.back()["bookmarkData"] = importUtf8(QString::fromLatin1(QByteArray("kept").toBase64()));
            break;
        case 7:
            // The bare "~" takes a different branch from "~/..." when the home directory is filled
            // in, so each form has its own case.
            links.push_back(importRecord(id, "folder", QStringLiteral("~")));
            break;
        case 8:
            links.push_back(importRecord(id, "file", QStringLiteral("~/surely/not/there-%1").arg(n)));
            break;
        case 9:
            // Too deep to hold, now and then; deeper than an import takes, otherwise.
            links.push_back(n % 120 == 9 ? importChain(n, int(LinkItem::maxTreeDepth) + 1)
                                         : importChain(n, int(ImportValidation::maxImportDepth)));
            break;
        case 10:
            // 60 is a multiple of 12, so these are indices 10, 70, 130 and so on, 50 in all. Their
            // fixed name is what forgetMadeImportIdentities() later finds them by.
            if (n % 60 == 10) {
                // No identity: one is made.
                ojson r = importRecord(id, "url", QStringLiteral("https://new.example/"),
                                       QStringLiteral("no identity"));
                r.erase("id");
                r.erase("stableId");
                links.push_back(std::move(r));
            } else {
                links.push_back(importRecord(id, "url", QStringLiteral("https://b.example/%1").arg(n)));
            }
            break;
        default:
            links.push_back(importRecord(id, "folder", folder));
            break;
        }
    }
    return links;
}

// Wraps the list in the object form of an export file. ordered_json keeps keys in the order they
// are set and dump() writes no spaces, so the text begins with the version key; the test of
// damaged files counts on that layout.
QByteArray importDocumentOf(ojson links)
{
    ojson document = ojson::object();
    document["version"] = 6;
    document["appVersion"] = "1.0";
    document["appBuild"] = "1";
    document["exportDate"] = "2025-03-14T09:26:53Z";
    document["links"] = std::move(links);
    return QByteArray::fromStdString(document.dump());
}

// What the import gives, made one record and one link after the other with the calls that
// read one record and make one bookmark.
struct ExpectedImport
{
    std::vector<LinkItem> links;
    qint64 skipped = 0;
    LinkCoding::ReadReport report;
    QString error; ///< with the position of the first record that does not read
};

// The reference for what is done to a link after decoding and validation. The home directory has
// to be filled in first, because the bookmark is made from link.path. A bookmark that cannot be
// made leaves the field unset and is no error, and members are treated the same way at any depth.
void makeImportedReady(LinkItem& link, const QString& home)
{
    if (link.path.startsWith(QLatin1String("~/"))) {
        // mid(1) drops the tilde and keeps the slash, so "~/surely/not/there-8" becomes the home
        // directory followed by "/surely/not/there-8".
        link.path = home + link.path.mid(1);
    } else if (link.path == QLatin1String("~")) {
        link.path = home;
    }
    if ((link.type == LinkType::File || link.type == LinkType::Folder) && !link.bookmarkData) {
        if (const Bookmarks::Created bookmark = Bookmarks::create(link.path); bookmark.ok()) {
            link.bookmarkData = bookmark.data;
        }
    }
    if (link.children) {
        for (LinkItem& child : link.children->edit()) {
            makeImportedReady(child, home);
        }
    }
}

// Works in two passes: the whole list is decoded first, and only then is each link validated and
// made ready. One record that does not decode therefore leaves `links` empty, while `report` keeps
// what was noted up to that point. A link that decodes but is refused costs only itself and adds
// one to `skipped`, whatever number of members it has.
ExpectedImport importedOneByOne(const ojson& links, const char* errorPrefix)
{
    ExpectedImport expected;
    const auto& elements = links.get_ref<const ojson::array_t&>();
    std::vector<LinkItem> decoded;
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            decoded.push_back(LinkCoding::fromJson(elements[i], LinkCoding::DateStyle::Iso8601,
                                                   &expected.report, LinkCoding::DateSource::Outside));
        } catch (const LinkCoding::DecodeError& e) {
            // The prefix "links" gives "links[1717]: ..." and an empty prefix gives "[1717]: ...",
            // matching the object form and the bare list. The message is filled in last, so a
            // percent sign in it is not taken for a placeholder.
            expected.error = QStringLiteral("%1[%2]: %3")
                                 .arg(QLatin1String(errorPrefix))
                                 .arg(i)
                                 .arg(QString::fromUtf8(e.what()));
            return expected;
        }
    }
    const QString home = realHomeDirectory();
    for (LinkItem& link : decoded) {
        // Depth 0 stands for the top of the list. Validation comes before makeImportedReady(), so
        // it sees the path as it was given and no bookmark is made for a refused link.
        if (ImportValidation::isValidLink(link, 0)) {
            makeImportedReady(link, home);
            expected.links.push_back(std::move(link));
        } else {
            ++expected.skipped;
        }
    }
    return expected;
}

// Identities made anew differ from run to run.
void forgetMadeImportIdentities(std::vector<LinkItem>& links)
{
    for (LinkItem& link : links) {
        if (link.name == QLatin1String("no identity")) {
            link.id = QUuid();
            link.stableId.clear();
        }
        if (link.children) {
            forgetMadeImportIdentities(link.children->edit());
        }
    }
}

// Takes both sides by value because it clears identities in them; callers keep their `expected`
// for the next chunk count. A failing ASSERT here leaves only this function, so the calling test
// carries on with its other chunk counts.
void expectSameImport(PreparedImport prepared, ExpectedImport expected)
{
    ASSERT_TRUE(prepared.ok()) << prepared.fileError.toStdString() << prepared.error.toStdString();
    forgetMadeImportIdentities(prepared.links);
    forgetMadeImportIdentities(expected.links);
    // Has to stop on a difference, since the loop below indexes both lists by the length of the
    // expected one.
    ASSERT_EQ(prepared.links.size(), expected.links.size());
    for (size_t i = 0; i < expected.links.size(); ++i) {
        ASSERT_EQ(prepared.links[i], expected.links[i])
            << "top-level link " << i << ": " << expected.links[i].name.toStdString();
    }
    EXPECT_EQ(prepared.skippedCount, expected.skipped);
    EXPECT_EQ(prepared.report.generatedIdentity, expected.report.generatedIdentity);
    EXPECT_EQ(prepared.report.tooDeep, expected.report.tooDeep);
    EXPECT_EQ(prepared.report.strayMembers, expected.report.strayMembers);
}

TEST(PreparedImportTest, AFileOfManyLinksGivesWhatReadingThemOneByOneGives)
{
    test::TempEnvironment env;
    const ojson links = manyImportRecords(env);
    const QString path = env.writeFile(QStringLiteral("links.mtexport"), importDocumentOf(links));
    const ExpectedImport expected = importedOneByOne(links, "links");
    // The document holds every case the comparison is about.
    ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
    // Guards the test itself: with nothing skipped or reported, the comparisons of those fields
    // would pass without showing anything.
    ASSERT_GT(expected.skipped, 0);
    ASSERT_FALSE(expected.report.tooDeep.empty());
    ASSERT_FALSE(expected.report.strayMembers.empty());
    ASSERT_TRUE(expected.report.generatedIdentity);

    PreparedImport prepared = PreparedImport::readFile(path);
    ASSERT_TRUE(prepared.document);
    // The decoded links are to be found in prepared.links alone; the document must not hold a
    // second copy of them.
    EXPECT_TRUE(prepared.document->links.empty());
    expectSameImport(std::move(prepared), expected);
    // The read above ran with the chunk count the import chooses itself. These repeat it with
    // fixed counts, each in force while `forced` lives, and must give the same result.
    for (const int chunks : test::chunkCounts) {
        SCOPED_TRACE(std::to_string(chunks) + " chunks");
        test::ForcedChunks forced(chunks);
        expectSameImport(PreparedImport::readFile(path), expected);
    }
}

TEST(PreparedImportTest, ABareListOfManyLinksGivesWhatReadingThemOneByOneGives)
{
    test::TempEnvironment env;
    const ojson links = manyImportRecords(env);
    PreparedImport prepared = PreparedImport::read(QByteArray::fromStdString(links.dump()));
    // A bare JSON array has no version or export date around it, so there is no document to hand
    // out.
    EXPECT_FALSE(prepared.document);
    const ExpectedImport expected = importedOneByOne(links, "");
    expectSameImport(std::move(prepared), expected);
    // One record first that holds most of the list: its members moved into it.
    ojson heavy = ojson::array({ojson::object()});
    // Takes over the first group's identity and name but starts with no members. With the records
    // 1 to 39 after it, the list has 40 entries at the top.
    heavy[0] = links[0];
    heavy[0]["type"] = "group";
    heavy[0]["children"] = ojson::array();
    for (size_t i = 1; i < 40; ++i) {
        heavy.push_back(links[i]);
    }
    for (size_t i = 40; i < links.size(); ++i) {
        // `links` is const, and operator[] on a const JSON object must not be asked for a key that
        // is absent. From index 40 on, remainders 0 and 5 give two members each and remainder 9
        // gives one: 2 * 246 + 2 * 247 + 247 = 1233 members for the first record.
        if (links[i].contains("children")) {
            for (const ojson& member : links[i]["children"]) {
                heavy[0]["children"].push_back(member);
            }
        }
    }
    const ExpectedImport heavyExpected = importedOneByOne(heavy, "");
    ASSERT_TRUE(heavyExpected.error.isEmpty()) << heavyExpected.error.toStdString();
    for (const int chunks : test::chunkCounts) {
        SCOPED_TRACE(std::to_string(chunks) + " chunks");
        test::ForcedChunks forced(chunks);
        expectSameImport(PreparedImport::read(QByteArray::fromStdString(links.dump())), expected);
        expectSameImport(PreparedImport::read(QByteArray::fromStdString(heavy.dump())), heavyExpected);
    }
}

TEST(PreparedImportTest, AFileCutShortOrDamagedIsSaidInPlainWordsAndWhereItStopsOnlyInTheLog)
{
    test::TempEnvironment env;
    // The messages are compared with English text, so the language is fixed first. A
    // QCoreApplication must already exist, as its instance is dereferenced.
    Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    ojson links = ojson::array(
        {importRecord(1, "url", QStringLiteral("https://example.org/")),
         importRecord(2, "url", QStringLiteral("https://example.org/café"), QStringLiteral("Café ☕"))});
    const QByteArray whole = importDocumentOf(std::move(links));
    // Shows that the undamaged bytes are accepted, so each failure below comes from the damage
    // done to them.
    ASSERT_TRUE(PreparedImport::read(whole).ok());
    const QByteArray cup = QStringLiteral("☕").toUtf8();
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // The cup takes three bytes in UTF-8, and the cut keeps just the first. The last closing brace
    // is the document's own. The first colon follows the version key, at index 10, and becomes a
    // "#", which leaves the length unchanged.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut after its first byte", whole.left(1)},
        {"cut half way", whole.left(whole.size() / 2)},
        {"cut inside a character", whole.left(whole.indexOf(cup) + 1)},
        {"its last brace missing", whole.left(whole.lastIndexOf('}'))},
        {"a byte spoiled", QByteArray(whole).replace(whole.indexOf(':'), 1, "#")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = env.writeFile(QStringLiteral("links.mtexport"), c.bytes);
        // Made anew for each case and only just before the read, so the count of one message below
        // covers this read alone.
        test::LogCapture capture;
        const PreparedImport prepared = PreparedImport::readFile(path);
        EXPECT_FALSE(prepared.ok());
        EXPECT_TRUE(prepared.damaged);
        EXPECT_TRUE(prepared.links.empty());
        EXPECT_TRUE(prepared.data.isEmpty());
        EXPECT_EQ(prepared.fileErrorMessage(), QStringLiteral("The file is incomplete or damaged."));
        // Where the parser stopped and why: in the log, once.
        EXPECT_TRUE(prepared.fileError.contains(QLatin1String(", column ")))
            << prepared.fileError.toStdString();
        const QStringList logged = capture.messages(QStringLiteral("LinkStore"));
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.front().contains(prepared.fileError)) << logged.front().toStdString();
        EXPECT_TRUE(logged.front().contains(QString::number(c.bytes.size()) + QStringLiteral(" bytes")));
    }

    // A file that could not be read is no damage: the user is told why, naming it.
    const QString missing = env.filesDir() + QStringLiteral("/missing.mtexport");
    const PreparedImport unread = PreparedImport::readFile(missing);
    EXPECT_FALSE(unread.damaged);
    EXPECT_TRUE(unread.fileErrorMessage().startsWith(QStringLiteral("The file could not be imported: ")));
    EXPECT_TRUE(unread.fileErrorMessage().contains(PlainText::name(unread.fileError)));
}

TEST(PreparedImportTest, ImportedFilesGetBookmarksAndMissingOnesKeepNone)
{
    test::TempEnvironment env;
    const QString present = env.writeFile(QStringLiteral("a.txt"), "a");
    ojson links = ojson::array();
    for (int n = 0; n < importRecordCount; ++n) {
        // Odd numbers name the file that exists and even ones a path that was never written, 1500
        // of each. Neighbouring links thus differ, and a bookmark given to the wrong link is
        // noticed.
        links.push_back(n % 2 ? importRecord(n, "file", present)
                              : importRecord(n, "file", present + QStringLiteral(".gone")));
    }
    const PreparedImport prepared = PreparedImport::read(QByteArray::fromStdString(links.dump()));
    ASSERT_TRUE(prepared.ok()) << prepared.error.toStdString();
    // A missing file is no reason to skip a link: all 3000 are imported, in their order, so the
    // index below still tells which kind a link is.
    ASSERT_EQ(prepared.links.size(), size_t(importRecordCount));
    // One bookmark made here is compared with those of 1500 links, which relies on
    // Bookmarks::create() giving the same bytes each time for an unchanged file.
    const QByteArray bookmark = Bookmarks::create(present).data;
    ASSERT_FALSE(bookmark.isEmpty());
    for (int n = 0; n < importRecordCount; ++n) {
        ASSERT_EQ(prepared.links[size_t(n)].bookmarkData,
                  n % 2 ? std::optional<QByteArray>(bookmark) : std::nullopt)
            << "link " << n;
    }
}

// One way of spoiling the mixed list and the error expected for it. `at` must not be empty and has
// to be in ascending order, because the test takes its first entry as the position to be reported.
struct BadRecordCase
{
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
    // here.
    const char* name;
    /// Where bad records go, in the list of `importRecordCount`.
    std::vector<int> at;
    /// What is wrong with them.
    std::function<void(ojson&)> spoil;
    /// What the error says, after the position of the first.
    const char* why;
};

// Adds nothing to TestWithParam; it is the name that ties the TEST_P body to the list of cases.
class PreparedImportBadRecordTest : public ::testing::TestWithParam<BadRecordCase>
{};

ojson spoiledImportList(const test::TempEnvironment& env, const BadRecordCase& c)
{
    ojson links = manyImportRecords(env);
    for (const int at : c.at) {
        // The record is changed in place. On a JSON value that is not const, operator[] creates
        // what is absent, so an index of the wrong kind would make new members instead of failing.
        c.spoil(links[size_t(at)]);
    }
    return links;
}

TEST_P(PreparedImportBadRecordTest, TheFirstBadRecordIsReportedAsBefore)
{
    const BadRecordCase& c = GetParam();
    test::TempEnvironment env;
    const ojson links = spoiledImportList(env, c);
    const QString first = QString::number(c.at.front());

    const PreparedImport fromFile =
        PreparedImport::readFile(env.writeFile(QStringLiteral("links.mtexport"), importDocumentOf(links)));
    // The file was read and parsed as JSON, so fileError stays empty; a record that does not
    // decode is reported in `error` instead.
    EXPECT_TRUE(fromFile.fileError.isEmpty());
    EXPECT_EQ(fromFile.error,
              QStringLiteral("links[") + first + QStringLiteral("]: ") + QLatin1String(c.why));
    // The text is checked twice, against the literal and against the reference, so the two cannot
    // drift together unnoticed.
    EXPECT_EQ(fromFile.error, importedOneByOne(links, "links").error);
    EXPECT_TRUE(fromFile.links.empty());

    // What the records before it reported is there, as when they were read one by one,
    // however many chunks the list is read in.
    const ExpectedImport expected = importedOneByOne(links, "");
    // 0 means that nothing is forced and the import picks its own count.
    for (const int chunks : {0, 1, 2, 3, 4, 8, 16, 64}) {
        SCOPED_TRACE(chunks ? std::to_string(chunks) + " chunks" : std::string("this machine's chunks"));
        // Optional so that it can stay unset for 0, and declared outside the `if` so that a forced
        // count lasts until the end of this pass, past the read.
        std::optional<test::ForcedChunks> forced;
        if (chunks) {
            forced.emplace(chunks);
        }
        const PreparedImport bare = PreparedImport::read(QByteArray::fromStdString(links.dump()));
        EXPECT_EQ(bare.error, QStringLiteral("[") + first + QStringLiteral("]: ") + QLatin1String(c.why));
        EXPECT_TRUE(bare.links.empty());
        EXPECT_EQ(bare.error, expected.error);
        EXPECT_EQ(bare.report.tooDeep, expected.report.tooDeep);
        EXPECT_EQ(bare.report.strayMembers, expected.report.strayMembers);
        EXPECT_EQ(bare.report.generatedIdentity, expected.report.generatedIdentity);
    }
}

// Changes only the type, so any other key is left as manyImportRecords() made it.
const auto badImportType = [](ojson& r) { r["type"] = "bogus"; };

// TwoFarApart checks that 1717 is reported even if the part of the list holding 2950 is done
// sooner. The cases with importRecordCount - 1 put a bad record at index 2999, the very end. In
// AMemberOfAGroup the index in front of the message is still that of the top-level record, 2400,
// and the steps down to the member follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreparedImportBadRecordTest,
    ::testing::Values(
        BadRecordCase{"InTheMiddle", {1717}, badImportType, "key \"type\": not a kind of link"},
        BadRecordCase{"TwoFarApart", {1717, 2950}, badImportType, "key \"type\": not a kind of link"},
        BadRecordCase{"NearTheStartAndAtTheEnd",
                      {3, importRecordCount - 1},
                      badImportType,
                      "key \"type\": not a kind of link"},
        BadRecordCase{
            "TheLast", {importRecordCount - 1}, [](ojson& r) { r.erase("name"); }, "key \"name\": missing"},
        BadRecordCase{"NotARecord", {2222}, [](ojson& r) { r = 7; }, "expected a record (a JSON object)"},
        BadRecordCase{
            "AMemberOfAGroup",
            {2400}, // a group (2400 % 12 == 0): its inner group's second member
            [](ojson& r) { r["children"][1]["children"][1]["createdAt"] = "yesterday"; },
            "children[1]: children[1]: key \"createdAt\": expected an ISO 8601 date text of the years 1 "
            "to 9999"}),
    [](const ::testing::TestParamInfo<BadRecordCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
