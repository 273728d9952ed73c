/*
 * Checks how link records are turned into JSON and back. A Coder fixes the date form and the
 * layout: the saved tree and dragged records use seconds since 2001, exports and checksums use ISO
 * text. Decoding goes from text through parseJson to records, and a report lists what was made up,
 * left out or not readable. Encoding runs either through a JSON document or through a direct
 * writer, and both must give the same bytes. The tests first cover reading, then writing, then
 * round trips.
 */
#include "model/LinkCoding.h"

#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace marbletray;
using namespace marbletray::LinkCoding;
using ojson = nlohmann::ordered_json;

namespace {

// The same identifier is spelled in lower case, in upper case and with braces in the cases below;
// only the first two may be read.
constexpr const char* idText = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A record with almost every stored field set, a child and an empty group, used wherever a test
// needs the full set of keys. Its dates are whole seconds, so the ISO form loses nothing. Several
// tests depend on its exact content, such as the number of dates or the absence of certain
// characters, so a change here reaches far.
LinkItem fullRecord()
{
    LinkItem child;
    child.id = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    child.name = QStringLiteral("Child");
    child.path = QStringLiteral("https://example.org/a/b?c=d");
    child.type = LinkType::Url;
    child.stableId = QStringLiteral("CHILD-STABLE");

    LinkItem item;
    item.id = QUuid::fromString(QString::fromLatin1(idText));
    item.name = QStringLiteral("Café ✓ \"quoted\"");
    item.path = QStringLiteral("/home/user/Documents");
    item.type = LinkType::Group;
    LinkItem emptyGroup = LinkItem::makeGroup(QStringLiteral("Empty"));
    emptyGroup.createdAt = utc(2020, 5, 6, 7, 8, 9);
    emptyGroup.modifiedAt.reset();
    item.children = std::vector<LinkItem>{child, emptyGroup};
    // The length is given because the first byte is zero, which would otherwise end the text at
    // once.
    item.bookmarkData = QByteArray("\x00\x01\x02\xff bookmark", 14);
    item.customIconName = QStringLiteral("folder.fill");
    item.customIconColor = QStringLiteral("blue");
    item.stableId = QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789");
    item.createdAt = utc(2024, 2, 29, 12, 0, 1);
    item.modifiedAt = utc(2026, 12, 13, 9, 30, 0);
    item.noteContent = QStringLiteral("line one\nline two\t/slash");
    item.noteRTFData = QByteArray("{\\rtf1\\ansi hello}");
    item.noteColoredInMenu = false;
    item.contentModifiedAt = utc(1999, 12, 31, 23, 59, 59);
    return item;
}

// Reads the keys from the written text and not from the record. The ordered JSON type keeps them
// as they stand in the text, so the order checked is the one really written. Text that is not an
// object gives an empty list.
QStringList keysInOrder(const QByteArray& objectText)
{
    const auto parsed = parseJson(objectText);
    EXPECT_TRUE(parsed.has_value());
    QStringList keys;
    if (parsed && parsed->is_object()) {
        for (const auto& [key, value] : parsed->items()) {
            keys << QString::fromStdString(key);
        }
    }
    return keys;
}

// Every '/' in the text is written as "\/".
bool slashesEscaped(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && (i == 0 || text[i - 1] != '\\')) {
            return false;
        }
    }
    return true;
}

} // namespace

// --- Reading ---------------------------------------------------------------------------

struct ReadableCase
{
    const char* name;
    const char* json; // one record
    // Points to one of the shared coders, which are returned by reference and so stay valid for
    // the whole run.
    const Coder* coder;
    // Gets the one decoded record and the report made while reading it.
    std::function<void(const LinkItem&, const ReadReport&)> check;
};

TEST(LinkCodingTest, readsStoredRecords)
{
    // Each case is a single record with its own checks. Together they show what is forgiven when
    // reading: missing or null optional keys, unknown keys, absent identifiers, and whole or
    // fractional numbers for dates.
    const std::vector<ReadableCase> cases = {
        {"minimal record, lower-case id, escaped slash",
         R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"A","path":"\/tmp\/a","type":"file","stableId":"S"})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             // Identifiers are compared as values, so the lower-case text in the record equals the
             // upper-case constant.
             EXPECT_EQ(item.id, QUuid::fromString(QString::fromLatin1(idText)));
             EXPECT_EQ(item.path, QStringLiteral("/tmp/a"));
             EXPECT_EQ(item.type, LinkType::File);
             EXPECT_EQ(item.stableId, QStringLiteral("S"));
             EXPECT_FALSE(item.children || item.bookmarkData || item.createdAt || item.modifiedAt);
             EXPECT_FALSE(report.generatedIdentity);
         }},
        {"null optional keys read as absent",
         R"({"id":null,"name":"N","path":"","type":"group","children":null,"bookmarkData":null,
             "customIconName":null,"customIconColor":null,"stableId":null,"createdAt":null,
             "modifiedAt":null,"noteContent":null,"noteRTFData":null,"noteColoredInMenu":null,
             "contentModifiedAt":null})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             // A null id is handled like a missing one: a new id is made up, and so is the
             // stableId. The report says so, because these values are not in the stored text.
             EXPECT_FALSE(item.id.isNull());
             EXPECT_FALSE(item.children.has_value());
             EXPECT_FALSE(item.bookmarkData || item.customIconName || item.customIconColor);
             EXPECT_FALSE(item.createdAt || item.modifiedAt || item.contentModifiedAt);
             EXPECT_FALSE(item.noteContent || item.noteRTFData || item.noteColoredInMenu);
             EXPECT_FALSE(QUuid::fromString(item.stableId).isNull());
             EXPECT_TRUE(report.generatedIdentity);
         }},
        {"missing id and stableId are made up", R"({"name":"N","path":"https:\/\/x.org","type":"url"})",
         &importDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             EXPECT_FALSE(item.id.isNull());
             // A made-up stableId is a UUID written in upper case without braces: 32 digits and 4
             // hyphens make 36 characters.
             EXPECT_EQ(item.stableId, item.stableId.toUpper());
             EXPECT_EQ(item.stableId.size(), 36);
             EXPECT_TRUE(report.generatedIdentity);
         }},
        {"missing stableId alone is made up",
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"N","path":"p","type":"url"})",
         &importDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             // One missing identifier is enough to set the flag, although the id itself was read
             // from the text.
             EXPECT_EQ(item.stableId.size(), 36);
             EXPECT_TRUE(report.generatedIdentity);
         }},
        {"empty stableId stays empty",
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"N","path":"p","type":"url","stableId":""})",
         &importDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             EXPECT_TRUE(item.stableId.isEmpty());
             // The key is there, so its value is taken as it is and nothing is made up.
             EXPECT_FALSE(report.generatedIdentity);
         }},
        {"faviconData and unknown keys are ignored",
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"N","path":"p","type":"url","stableId":"S",
             "faviconData":"iVBORw0KGgo=","Name":"other","extra":{"deep":[1,2,3]}})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport&) {
             // Stored icon bytes are not read back. Keys are matched by exact case, so "Name" does
             // not replace "name".
             EXPECT_FALSE(item.faviconData.has_value());
             EXPECT_EQ(item.name, QStringLiteral("N"));
         }},
        {"reference seconds as integer and as fraction",
         R"({"name":"N","path":"p","type":"note","stableId":"S","createdAt":0,"modifiedAt":1.5,
             "contentModifiedAt":-63113904000})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport&) {
             // Zero stands for the start of 2001 in UTC, and 1.5 adds one second and 500
             // milliseconds. The 2000 years before 2001 hold 730485 days; times 86400 that is
             // 63113904000 seconds, so the negative number lands on the first day of year 1, the
             // earliest date allowed.
             EXPECT_EQ(*item.createdAt, utc(2001, 1, 1));
             EXPECT_EQ(*item.modifiedAt, utc(2001, 1, 1, 0, 0, 1, 500));
             EXPECT_EQ(*item.contentModifiedAt, distantPast());
         }},
        {"ISO dates in UTC",
         R"({"name":"N","path":"p","type":"note","stableId":"S","createdAt":"2026-12-13T09:30:00Z",
             "modifiedAt":"2026-12-13T09:30:00Z","contentModifiedAt":"0001-01-01T00:00:00Z"})",
         &importDecoder(),
         [](const LinkItem& item, const ReadReport&) {
             EXPECT_EQ(*item.createdAt, utc(2026, 12, 13, 9, 30));
             EXPECT_EQ(*item.modifiedAt, utc(2026, 12, 13, 9, 30));
             EXPECT_EQ(*item.contentModifiedAt, distantPast());
         }},
        {"note fields",
         R"({"name":"N","path":"brisknote:\/\/X","type":"note","stableId":"S","noteContent":"héllo",
             "noteRTFData":"e1xydGYxfQ==","noteColoredInMenu":false,"bookmarkData":""})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport&) {
             EXPECT_EQ(*item.noteContent, QStringLiteral("héllo"));
             // Binary fields are stored as base64 and come back as the raw bytes.
             EXPECT_EQ(*item.noteRTFData, QByteArray("{\\rtf1}"));
             EXPECT_EQ(item.noteColoredInMenu, std::optional<bool>(false));
             EXPECT_EQ(item.bookmarkData, std::optional<QByteArray>(QByteArray()));
         }},
        {"group with nested and empty children",
         R"({"name":"G","path":"","type":"group","stableId":"S","children":[
             {"name":"Inner","path":"","type":"group","stableId":"T","children":[]},
             {"name":"F","path":"\/f","type":"folder","stableId":"U"}]})",
         &userDefaultsDecoder(),
         [](const LinkItem& item, const ReadReport& report) {
             ASSERT_TRUE(item.children.has_value());
             ASSERT_EQ(item.children->size(), 2u);
             const LinkItem& inner = item.children->at(0);
             // An empty list of members is not the same as no list: the inner group keeps its
             // empty one.
             ASSERT_TRUE(inner.children.has_value());
             EXPECT_TRUE(inner.children->empty());
             EXPECT_EQ(item.children->at(1).type, LinkType::Folder);
             // The children lack ids: made up at depth, reported.
             EXPECT_TRUE(report.generatedIdentity);
         }},
    };

    for (const ReadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader takes a list, so the record is wrapped in brackets.
        const QByteArray array = QByteArray("[") + c.json + "]";
        const DecodedLinks decoded = decodeLinks(array, *c.coder);
        // Must stop here on failure, since the lines below look into the optional. The error text
        // is printed to show which field was refused.
        ASSERT_TRUE(decoded.links.has_value()) << decoded.error.toStdString();
        ASSERT_EQ(decoded.links->size(), 1u);
        c.check(decoded.links->front(), decoded.report);
    }
}

struct UnreadableCase
{
    const char* name;
    const char* json; // one record, placed second in an array after a good one
    const Coder* coder;
    // The name of the field that is wrong, which the error has to contain.
    const char* errorMentions;
};

class UnreadableRecordTest : public ::testing::TestWithParam<UnreadableCase>
{};

// One bad record makes the whole list fail by default, even when the record before it is good.
// This way a damaged file is not silently loaded with parts missing.
TEST_P(UnreadableRecordTest, failsTheWholeArray)
{
    const UnreadableCase& c = GetParam();
    const QByteArray array =
        QByteArray(R"([{"name":"Good","path":"\/g","type":"file","stableId":"S"},)") + c.json + "]";
    const DecodedLinks decoded = decodeLinks(array, *c.coder);
    EXPECT_FALSE(decoded.links.has_value());
    EXPECT_TRUE(decoded.error.contains(QLatin1String(c.errorMentions))) << decoded.error.toStdString();
    // The error starts with the position in the list, counted from 0. The bad record is second,
    // hence [1].
    EXPECT_TRUE(decoded.error.startsWith(QLatin1String("[1]"))) << decoded.error.toStdString();

    const auto record = parseJson(c.json);
    ASSERT_TRUE(record.has_value());
    // On its own, the lower-level reader throws for the same record. decodeLinks turns that into
    // an error text, so its callers need no try block.
    EXPECT_THROW(fromJson(*record, c.coder->dates), DecodeError);
}

// Each case breaks one rule. Types are matched by exact case, identifiers must be plain UUIDs
// although QUuid itself accepts braces, and base64 needs its padding. A date must have the form of
// the coder in use, so ISO text fails for the saved tree and a number fails for an import. The
// limits are exact: -63113904001 is one second before year 1, and 252423993600 is the first second
// of year 10000.
INSTANTIATE_TEST_SUITE_P(
    LinkCodingTest, UnreadableRecordTest,
    ::testing::Values(
        UnreadableCase{"missingName", R"({"path":"p","type":"file"})", &userDefaultsDecoder(), "name"},
        UnreadableCase{"nullName", R"({"name":null,"path":"p","type":"file"})", &userDefaultsDecoder(),
                       "name"},
        UnreadableCase{"missingPath", R"({"name":"n","type":"file"})", &userDefaultsDecoder(), "path"},
        UnreadableCase{"typeCapitalised", R"({"name":"n","path":"p","type":"File"})", &userDefaultsDecoder(),
                       "type"},
        UnreadableCase{"typeUnknown", R"({"name":"n","path":"p","type":"link"})", &importDecoder(), "type"},
        UnreadableCase{"idNotUuid", R"({"id":"not-a-uuid","name":"n","path":"p","type":"url"})",
                       &userDefaultsDecoder(), "id"},
        UnreadableCase{
            "idWithBraces",
            R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","name":"n","path":"p","type":"url"})",
            &userDefaultsDecoder(), "id"},
        UnreadableCase{"idAsNumber", R"({"id":7,"name":"n","path":"p","type":"url"})", &importDecoder(),
                       "id"},
        UnreadableCase{"nameAsNumber", R"({"name":42,"path":"p","type":"url"})", &userDefaultsDecoder(),
                       "name"},
        UnreadableCase{"childrenNotArray", R"({"name":"n","path":"","type":"group","children":{}})",
                       &userDefaultsDecoder(), "children"},
        UnreadableCase{"badChild", R"({"name":"n","path":"","type":"group","children":[{"name":"c"}]})",
                       &userDefaultsDecoder(), "children[0]"},
        UnreadableCase{"stringDateUnderReferenceSeconds",
                       R"({"name":"n","path":"p","type":"url","createdAt":"2026-12-13T09:30:00Z"})",
                       &userDefaultsDecoder(), "createdAt"},
        UnreadableCase{"numberDateUnderIso", R"({"name":"n","path":"p","type":"url","modifiedAt":788268600})",
                       &importDecoder(), "modifiedAt"},
        UnreadableCase{"isoWithFraction",
                       R"({"name":"n","path":"p","type":"url","createdAt":"2026-12-13T09:30:00.250Z"})",
                       &importDecoder(), "createdAt"},
        UnreadableCase{"isoWithoutZone",
                       R"({"name":"n","path":"p","type":"url","createdAt":"2026-12-13T09:30:00"})",
                       &importDecoder(), "createdAt"},
        UnreadableCase{"isoImpossibleDay",
                       R"({"name":"n","path":"p","type":"url","createdAt":"2026-02-30T09:30:00Z"})",
                       &importDecoder(), "createdAt"},
        // Dates outside the years 1 to 9999, which the stored forms cannot hold.
        UnreadableCase{"isoYearZero",
                       R"({"name":"n","path":"p","type":"url","createdAt":"0000-06-01T00:00:00Z"})",
                       &importDecoder(), "createdAt"},
        // The stored forms hold whole seconds in UTC only.
        UnreadableCase{"isoWithOffset",
                       R"({"name":"n","path":"p","type":"url","modifiedAt":"2026-12-13T11:30:00+02:00"})",
                       &importDecoder(), "modifiedAt"},

        UnreadableCase{"secondsBeforeYear1",
                       R"({"name":"n","path":"p","type":"url","createdAt":-63113904001})",
                       &userDefaultsDecoder(), "createdAt"},
        UnreadableCase{"secondsAfterYear9999",
                       R"({"name":"n","path":"p","type":"url","contentModifiedAt":252423993600})",
                       &userDefaultsDecoder(), "contentModifiedAt"},
        UnreadableCase{"secondsFarAfterYear9999", R"({"name":"n","path":"p","type":"url","createdAt":1e12})",
                       &userDefaultsDecoder(), "createdAt"},
        UnreadableCase{"badBase64", R"({"name":"n","path":"p","type":"file","bookmarkData":"@@@@"})",
                       &userDefaultsDecoder(), "bookmarkData"},
        UnreadableCase{"unpaddedBase64", R"({"name":"n","path":"p","type":"note","noteRTFData":"QUI"})",
                       &userDefaultsDecoder(), "noteRTFData"},
        UnreadableCase{"boolAsNumber", R"({"name":"n","path":"p","type":"note","noteColoredInMenu":1})",
                       &userDefaultsDecoder(), "noteColoredInMenu"},
        UnreadableCase{"iconAsArray", R"({"name":"n","path":"p","type":"url","customIconName":["x"]})",
                       &importDecoder(), "customIconName"},
        UnreadableCase{"stableIdAsNumber", R"({"name":"n","path":"p","type":"url","stableId":5})",
                       &importDecoder(), "stableId"},
        UnreadableCase{"recordNotObject", R"("just text")", &userDefaultsDecoder(), "record"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST(LinkCodingTest, rejectsDocumentsThatAreNotArraysOfRecords)
{
    // 65 nested arrays, one more than the 64 levels that the parser accepts.
    QByteArray deep;
    for (int i = 0; i < 65; ++i) {
        deep += '[';
    }
    for (int i = 0; i < 65; ++i) {
        deep += ']';
    }
    const std::vector<QByteArray> documents = {
        "", "{}", "[", "[{\"name\":\"a\",}]", deep, "[\"\xff\xfe\"]",
    };
    for (const QByteArray& doc : documents) {
        SCOPED_TRACE(doc.toStdString());
        const DecodedLinks decoded = decodeLinks(doc, userDefaultsDecoder());
        EXPECT_FALSE(decoded.links.has_value());
        EXPECT_FALSE(decoded.error.isEmpty());
    }
    // An empty list is a valid result with no links, and must not be confused with a failed read,
    // where links has no value.
    const DecodedLinks empty = decodeLinks("[]", userDefaultsDecoder());
    ASSERT_TRUE(empty.links.has_value());
    EXPECT_TRUE(empty.links->empty());
}

TEST(LinkCodingTest, onlyGroupsKeepTheirMembers)
{
    // Members of any other record could be read but never found, moved or removed.
    const char* member = R"({"name":"m","path":"https:\/\/m","type":"url","stableId":"M"})";
    // The same text is read once for each type, so the type alone decides whether the members
    // stay. The read itself succeeds in all ten combinations.
    for (const char* type : {"url", "file", "folder", "note", "group"}) {
        for (const Coder* coder : {&userDefaultsDecoder(), &importDecoder()}) {
            const QByteArray text = QByteArray(R"([{"name":"n","path":"p","type":")") + type +
                                    R"(","stableId":"S","children":[)" + member + "]}]";
            const DecodedLinks decoded = decodeLinks(text, *coder);
            ASSERT_TRUE(decoded.links) << type << ": " << decoded.error.toStdString();
            const LinkItem& record = decoded.links->front();
            if (record.isGroup()) {
                ASSERT_TRUE(record.children);
                EXPECT_EQ(record.children->size(), 1u);
            } else {
                EXPECT_FALSE(record.children.has_value()) << type;
            }
        }
    }
}

TEST(LinkCodingTest, aBranchBelowTheDepthLimitIsLeftOutAndReported)
{
    // Builds a chain of nested groups with one link at the given depth at its end.
    const auto leafAt = [](qint64 depth) {
        return test::chainTo(
            depth, LinkItem::make(QStringLiteral("leaf"), QStringLiteral("https://x"), LinkType::Url));
    };
    for (const Coder* coders : {&userDefaultsEncoder(), &exportEncoder()}) {
        // Picks the decoder whose date form matches the encoder. The coders are compared by
        // address, which works because each function returns the same object every time.
        const Coder& decoder = coders == &userDefaultsEncoder() ? userDefaultsDecoder() : importDecoder();
        // The limit itself is still allowed: a link exactly at maxTreeDepth is read and nothing is
        // reported.
        const DecodedLinks atLimit =
            decodeLinks(encodeLinks({leafAt(LinkItem::maxTreeDepth)}, *coders), decoder);
        ASSERT_TRUE(atLimit.links) << atLimit.error.toStdString();
        EXPECT_EQ(test::deepestDepth(*atLimit.links), LinkItem::maxTreeDepth);
        EXPECT_TRUE(atLimit.report.tooDeep.empty());

        // One deep branch beside a shallow link: the rest is read, the branch is reported.
        const LinkItem deep = test::chainTo(
            LinkItem::maxTreeDepth,
            test::group(QStringLiteral("bottom"),
                        {test::group(QStringLiteral("below"), {test::webLink(QStringLiteral("under"))}),
                         test::webLink(QStringLiteral("beside"))}));
        // The group "bottom" sits on the last permitted level, so its two members are one level
        // too deep. The shallow link is there to show that the rest of the list is unaffected.
        const DecodedLinks read =
            decodeLinks(encodeLinks({test::webLink(QStringLiteral("shallow")), deep}, *coders), decoder);
        ASSERT_TRUE(read.links) << read.error.toStdString();
        EXPECT_EQ(test::names(*read.links),
                  (QStringList{QStringLiteral("shallow"), QStringLiteral("level 0")}));
        EXPECT_EQ(test::deepestDepth(*read.links), LinkItem::maxTreeDepth);
        const LinkItem* bottom = test::byName(*read.links, QStringLiteral("bottom"));
        ASSERT_TRUE(bottom);
        ASSERT_TRUE(bottom->children);
        // The group keeps an empty list, so it still reads as a group although its members were
        // taken out.
        EXPECT_TRUE(bottom->children->empty());
        // What was left out is handed back as whole records in their stored order, and "below"
        // still has its own member, so a caller can put the branch somewhere else.
        EXPECT_EQ(test::names(read.report.tooDeep),
                  (QStringList{QStringLiteral("below"), QStringLiteral("beside")}));
        EXPECT_EQ(test::names(*read.report.tooDeep.front().children), QStringList{QStringLiteral("under")});
    }
    // A dragged record of our own windows that does not fit is refused.
    EXPECT_TRUE(decodeTransfer(encodeTransfer(leafAt(LinkItem::maxTreeDepth))));
    // One level more than the limit. Where decodeLinks cuts the branch off and reports it, a
    // dragged record is refused as a whole.
    EXPECT_FALSE(decodeTransfer(encodeTransfer(leafAt(LinkItem::maxTreeDepth + 1))));
}

// Unlike the test with a single member above, this one follows what happens to the members: they
// leave the tree but are not lost.
TEST(LinkCodingTest, membersOfARecordThatIsNotAGroupAreHandedBackNotDropped)
{
    // A web link and a note that carry members (a hand edit, another program): the records
    // read without them, and the members come back in the report, each with its own.
    LinkItem web = test::webLink(QStringLiteral("web"));
    web.children = std::vector<LinkItem>{
        test::group(QStringLiteral("inner"), {test::webLink(QStringLiteral("innermost"))})};
    LinkItem note = LinkItem::makeNote(QStringLiteral("note"));
    note.children = std::vector<LinkItem>{test::webLink(QStringLiteral("under note"))};
    LinkItem empty = test::webLink(QStringLiteral("empty members"));
    empty.children = std::vector<LinkItem>{};
    for (const Coder* coders : {&userDefaultsEncoder(), &exportEncoder()}) {
        const Coder& decoder = coders == &userDefaultsEncoder() ? userDefaultsDecoder() : importDecoder();
        // The web link is nested in a group, to show that members are also collected below the top
        // level.
        const DecodedLinks read = decodeLinks(
            encodeLinks({test::group(QStringLiteral("G"), {web}), note, empty}, *coders), decoder);
        ASSERT_TRUE(read.links) << read.error.toStdString();
        EXPECT_EQ(test::names(*read.links),
                  (QStringList{QStringLiteral("G"), QStringLiteral("note"), QStringLiteral("empty members")}));
        EXPECT_FALSE(test::byName(*read.links, QStringLiteral("web"))->children);
        EXPECT_FALSE(test::byName(*read.links, QStringLiteral("note"))->children);
        // An empty list on a web link is removed as well, but there is nothing to hand back, so it
        // adds no entry to the report.
        EXPECT_FALSE(test::byName(*read.links, QStringLiteral("empty members"))->children);
        // The members come in document order: those of the nested web link first, then those of
        // the note.
        ASSERT_EQ(test::names(read.report.strayMembers),
                  (QStringList{QStringLiteral("inner"), QStringLiteral("under note")}));
        EXPECT_EQ(test::names(*read.report.strayMembers.front().children),
                  QStringList{QStringLiteral("innermost")});
        EXPECT_TRUE(read.report.tooDeep.empty());
    }
    // A dragged record of our own windows never carries any.
    EXPECT_FALSE(decodeTransfer(encodeTransfer(web)));
}

TEST(LinkCodingTest, leftOutMembersComeWithTheirTextAsStored)
{
    // Members stored without identities get new ones at each read; the text they came in is
    // the same every time, and is what the file held.
    LinkItem note = LinkItem::makeNote(QStringLiteral("note"));
    note.children = std::vector<LinkItem>{test::webLink(QStringLiteral("under note"))};
    // Its only link lies just below the limit, so the same read fills both lists of the report.
    const LinkItem deep =
        test::chainTo(LinkItem::maxTreeDepth,
                      test::group(QStringLiteral("bottom"), {test::webLink(QStringLiteral("below"))}));
    // The document is edited as JSON because the encoder writes the identifiers itself, and the
    // test needs records without them.
    ojson stored = ojson::parse(encodeLinks({note, deep}, exportEncoder()).toStdString());
    ojson& strayList = stored[0]["children"];
    strayList[0].erase("id");
    strayList[0].erase("stableId");
    // Walks down the first member of each level until it reaches the group named "bottom". The
    // chain has one member per level, so this path cannot miss it.
    ojson* bottom = &stored[1];
    while ((*bottom)["name"] != "bottom") {
        bottom = &(*bottom)["children"][0];
    }
    const std::string text = stored.dump();
    const DecodedLinks first = decodeLinks(QByteArray::fromStdString(text), importDecoder());
    const DecodedLinks second = decodeLinks(QByteArray::fromStdString(text), importDecoder());
    ASSERT_TRUE(first.links && second.links);
    ASSERT_EQ(first.report.strayMembers.size(), 1u);
    // The id was erased from the stored text, so each read makes up a new one. This is why the
    // records themselves cannot be used to recognise members seen in an earlier read.
    EXPECT_NE(first.report.strayMembers.front().id, second.report.strayMembers.front().id);
    EXPECT_EQ(first.report.strayMembersStored, second.report.strayMembersStored);
    // There is one entry for each list of members, holding the text of the whole array and not of
    // single records. Expected text and input come from the same dump, so the bytes must match
    // exactly.
    EXPECT_EQ(first.report.strayMembersStored,
              std::vector<QByteArray>{QByteArray::fromStdString(strayList.dump())});
    EXPECT_EQ(first.report.tooDeepStored,
              std::vector<QByteArray>{QByteArray::fromStdString((*bottom)["children"].dump())});
}

// A list with one unreadable record, what is still loaded from it, and how many links that record
// costs.
struct SkippedRecordCase
{
    const char* name;
    const char* json;
    QStringList loaded; ///< names of the links read, in pre-order
    qint64 unreadable;  ///< links left out, nested ones included
};

class LinkCodingSkipTest : public ::testing::TestWithParam<SkippedRecordCase>
{};

// Lists a group before its members and goes down into nested groups, so the result shows both
// which links were read and where they stand.
QStringList preorderNames(const std::vector<LinkItem>& links)
{
    QStringList names;
    for (const LinkItem& link : links) {
        names << link.name;
        if (link.children) {
            names << preorderNames(*link.children);
        }
    }
    return names;
}

TEST_P(LinkCodingSkipTest, aRecordThatDoesNotReadCostsOnlyItself)
{
    const QByteArray bytes(GetParam().json);
    // First the default mode, to make sure that the input really contains something unreadable.
    const DecodedLinks strict = decodeLinks(bytes, userDefaultsDecoder());
    EXPECT_FALSE(strict.links) << "a list fails as a whole unless asked to skip";

    // With SkipEach the same bytes give a list. The faulty records are left out and counted
    // instead of ending the read.
    const DecodedLinks read = decodeLinks(bytes, userDefaultsDecoder(), UnreadableRecords::SkipEach);
    ASSERT_TRUE(read.links) << read.error.toStdString();
    EXPECT_EQ(preorderNames(*read.links), GetParam().loaded);
    EXPECT_EQ(read.report.unreadableLinks, GetParam().unreadable);
    // The read succeeded, so the reason for the first skipped record is kept in the report and not
    // in the error of the result.
    EXPECT_FALSE(read.report.firstUnreadableError.isEmpty());
}

// Builds the text of a valid web link at compile time by joining neighbouring string literals, so
// the name has to be a literal too.
#define MT_OK(name) R"({"name":")" name R"(","path":"https:\/\/x","type":"url"})"

// The count covers links and not faults. A group with an unreadable date costs 3, itself and its
// two members, although only one field is wrong. A faulty member costs 1 and its group stays. The
// date fails because this decoder expects a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkCodingSkipTest,
    ::testing::Values(
        SkippedRecordCase{"UnknownKind",
                          "[" MT_OK("a") R"(,{"name":"b","path":"","type":"widget"},)" MT_OK("c") "]",
                          {QStringLiteral("a"), QStringLiteral("c")}, 1},
        SkippedRecordCase{"NotAnObject", "[" MT_OK("a") ",42]", {QStringLiteral("a")}, 1},
        // A group that does not read takes its members with it, and they are counted.
        SkippedRecordCase{"GroupWithBadDate",
                          "[" R"({"name":"g","path":"","type":"group","createdAt":"yesterday","children":[)" MT_OK(
                              "in") "," MT_OK("in2") "]}," MT_OK("after") "]",
                          {QStringLiteral("after")}, 3},
        // A member that does not read leaves its group and its siblings in place.
        SkippedRecordCase{"MemberWithoutName",
                          "[" R"({"name":"g","path":"","type":"group","children":[)" MT_OK(
                              "kept") R"(,{"path":"","type":"url"}]}])",
                          {QStringLiteral("g"), QStringLiteral("kept")}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

#undef MT_OK

TEST(LinkCodingTest, parseJsonCapsDepthButIgnoresBracketsInStrings)
{
    // Exactly as many open arrays as allowed, around one string.
    QByteArray atCap;
    for (int i = 0; i < maxJsonDepth; ++i) {
        atCap += '[';
    }
    // The brackets stand inside a string and must not be counted. The escaped quote in the middle
    // checks that the scan does not take it for the end of the string; otherwise the last two
    // brackets would go over the limit.
    atCap += "\"[[[[{{{{\\\"[[\"";
    for (int i = 0; i < maxJsonDepth; ++i) {
        atCap += ']';
    }
    QString error;
    EXPECT_TRUE(parseJson(atCap, &error).has_value()) << error.toStdString();

    // One more level around the same text goes over the limit, and the error names the number 64.
    const QByteArray overCap = "[" + atCap + "]";
    EXPECT_FALSE(parseJson(overCap, &error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String("64")));
}

// --- Writing ---------------------------------------------------------------------------

TEST(LinkCodingTest, parseJsonBuildsWhatNlohmannBuilds)
{
    // The parser is compared with the JSON library's own one on inputs where two parsers easily
    // differ: repeated keys, negative zero, the largest unsigned 64-bit number, an exponent, a
    // surrogate pair and a leading byte order mark.
    const std::vector<QByteArray> texts = {
        // A repeated key keeps its first place and its last value.
        R"([{"name": "a", "path": "\/x", "name": "b", "type": "url", "createdAt": 1.5, "id": null}])",
        R"({"z": 1, "a": [true, false, null, -0, 18446744073709551615, 2e-3], "z": {"\u00e9\ud83d\ude00": ""}})",
        "\xef\xbb\xbf[]",
    };
    for (const QByteArray& text : texts) {
        QString error;
        const auto parsed = parseJson(text, &error);
        ASSERT_TRUE(parsed.has_value()) << error.toStdString();
        const ojson expected = ojson::parse(text.constBegin(), text.constEnd());
        // Comparing the written form also covers the order of keys and the kind of each number,
        // since an integer and a fraction are written differently.
        EXPECT_EQ(parsed->dump(), expected.dump());
        EXPECT_EQ(parsed->is_number(), expected.is_number());
    }
    // Covers a number too large for a double, bytes that are not UTF-8, a comma before the closing
    // bracket, a missing colon, two documents in one text and half of a surrogate pair. Each gives
    // no value and an error text, without an exception.
    const QByteArray refused[] = {"[1e400]", "[\"\xff\"]", "[1,]", "{\"a\" 1}", "[] []", "[\"\\ud800\"]", ""};
    for (const QByteArray& text : refused) {
        QString error;
        EXPECT_FALSE(parseJson(text, &error).has_value()) << text.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // A stored tree with a number out of range is refused, never thrown.
    const DecodedLinks decoded = decodeLinks(
        R"([{"name": "a", "path": "p", "type": "url", "createdAt": 1e999}])", userDefaultsDecoder());
    EXPECT_FALSE(decoded.links.has_value());
    EXPECT_FALSE(decoded.error.isEmpty());
}

TEST(LinkCodingTest, unsortedCodersKeepFieldOrder)
{
    LinkItem item = fullRecord();
    // Turned into a note without members, so that "children" is not among the expected keys.
    item.type = LinkType::Note;
    item.children.reset();
    const QByteArray text = dump(toJson(item, DateStyle::ReferenceSeconds), userDefaultsEncoder());
    // The order is part of the stored format: it is the one toJson writes, and neither the saved
    // tree nor a dragged record may sort it.
    const QStringList expected = {
        "id",
        "name",
        "path",
        "type",
        "bookmarkData",
        "customIconName",
        "customIconColor",
        "stableId",
        "createdAt",
        "modifiedAt",
        "noteContent",
        "noteRTFData",
        "noteColoredInMenu",
        "contentModifiedAt",
    };
    EXPECT_EQ(keysInOrder(text), expected);
    EXPECT_EQ(keysInOrder(encodeTransfer(item)), expected);
}

TEST(LinkCodingTest, sortedCodersSortKeysAtEveryLevel)
{
    const LinkItem item = fullRecord();
    for (const Coder* coder : {&exportEncoder(), &checksumEncoder()}) {
        // Goes through the JSON document here; the direct writer is compared with this path in a
        // later test.
        const QByteArray text = dump(toJson(item, coder->dates), *coder);
        const QStringList keys = keysInOrder(text);
        QStringList sorted = keys;
        sorted.sort();
        // Sorting the keys that were found and comparing them with themselves avoids a second list
        // of names that would have to follow each new field.
        EXPECT_EQ(keys, sorted);
        // The first and last keys are also named, since two empty lists would pass the comparison
        // above.
        EXPECT_EQ(keys.first(), QStringLiteral("bookmarkData"));
        EXPECT_EQ(keys.last(), QStringLiteral("type"));
        // The child's keys too: its "id" comes before its "name".
        const qsizetype childStart = text.indexOf("\"children\"");
        EXPECT_LT(text.indexOf("\"id\"", childStart), text.indexOf("\"name\"", childStart));
    }
}

TEST(LinkCodingTest, writesOptionalKeysOnlyWhenPresentAndNeverFavicon)
{
    // Filled by hand and not with a factory function, so that no optional field is set except the
    // icon bytes.
    LinkItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Web");
    item.path = QStringLiteral("https://example.org");
    item.type = LinkType::Url;
    item.stableId = QStringLiteral("S");
    item.faviconData = QByteArray("png bytes");

    const ojson json = toJson(item, DateStyle::ReferenceSeconds);
    // The five are id, name, path, type and stableId. An absent optional field is left out
    // entirely and is not written as null.
    EXPECT_EQ(json.size(), 5u);
    EXPECT_FALSE(json.contains("faviconData"));
    EXPECT_FALSE(json.contains("children"));
    EXPECT_FALSE(encodeLinks({item}, exportEncoder()).contains("null"));

    const DecodedLinks back = decodeLinks(encodeLinks({item}, userDefaultsEncoder()), userDefaultsDecoder());
    ASSERT_TRUE(back.links.has_value());
    EXPECT_FALSE(back.links->front().faviconData.has_value());
    // The icon bytes do not survive a round trip by design, so they are removed from the expected
    // record before comparing.
    LinkItem expected = item;
    expected.faviconData.reset();
    EXPECT_EQ(back.links->front(), expected);

    const LinkItem group = LinkItem::makeGroup(QStringLiteral("G"));
    // A group without members still writes its empty list, which is how it reads back as an empty
    // group and not as one with no list.
    EXPECT_TRUE(encodeLinks({group}, checksumEncoder()).contains("\"children\":[]"));
}

TEST(LinkCodingTest, everyCoderEscapesSlashes)
{
    // importDecoder is used for writing here: a Coder is only a set of choices, and the same type
    // serves both directions.
    const LinkItem item = fullRecord();
    for (const Coder* coder :
         {&exportEncoder(), &checksumEncoder(), &userDefaultsEncoder(), &importDecoder()}) {
        // The texts looked for lie at two levels, the record's own path and the address of its
        // child.
        const QByteArray text = encodeLinks({item}, *coder);
        EXPECT_TRUE(text.contains("\\/home\\/user\\/Documents"));
        EXPECT_TRUE(text.contains("https:\\/\\/example.org\\/a\\/b"));
        EXPECT_TRUE(slashesEscaped(text));
    }
    EXPECT_TRUE(slashesEscaped(encodeTransfer(item)));
    EXPECT_TRUE(slashesEscaped(dump(ojson("a/b//c"), userDefaultsEncoder())));
    // The escaping is done when the text is written and applies to any JSON value, not only to
    // records.
    EXPECT_EQ(dump(ojson("a/b"), userDefaultsEncoder()), QByteArray(R"("a\/b")"));
}

TEST(LinkCodingTest, isoDatesAreWholeSecondsInUtc)
{
    struct Case
    {
        QDateTime date;
        const char* text;
    };
    // Fractions are cut towards the past: half a second before 1970 gives 23:59:59 and not
    // midnight, which cutting towards zero would give. A time with an offset is converted first,
    // so 12:00 at two hours ahead of UTC is written as 10:00. A date before year 1 is raised to
    // the earliest one.
    const std::vector<Case> cases = {
        {utc(2026, 12, 13, 9, 30, 0, 999), "2026-12-13T09:30:00Z"},
        {utc(1969, 12, 31, 23, 59, 59, 500), "1969-12-31T23:59:59Z"},
        {utc(2024, 2, 29, 0, 0, 0), "2024-02-29T00:00:00Z"},
        {QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200), "2026-06-01T10:00:00Z"},
        {distantPast(), "0001-01-01T00:00:00Z"},
        // Older than the four-digit form can say: the earliest date it can.
        {distantPast().addDays(-2), "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ojson value = encodeDate(c.date, DateStyle::Iso8601);
        ASSERT_TRUE(value.is_string());
        EXPECT_EQ(value.get<std::string>(), c.text);
        const auto back = decodeDate(value, DateStyle::Iso8601);
        ASSERT_TRUE(back.has_value());
        // Reading back never gives a later date than the one written, except for the date raised
        // to the limit, which is compared with that limit.
        EXPECT_LE(*back, c.date > distantPast() ? c.date : distantPast());
    }
    // Three dates of the record and the one of its empty group.
    EXPECT_EQ(encodeLinks({fullRecord()}, checksumEncoder()).count("Z\""), 4);
}

TEST(LinkCodingTest, referenceSecondsAreNumbers)
{
    struct Case
    {
        QDateTime date;
        double seconds;
        bool integer;
    };
    // Whole seconds are written as integers and others as fractions. Dates before 2001 are
    // negative: 750 milliseconds before its start is -0.75.
    const std::vector<Case> cases = {
        {utc(2001, 1, 1), 0, true},
        {utc(2026, 12, 13, 9, 30), 818847000, true},
        {utc(2001, 1, 1, 0, 0, 1, 500), 1.5, false},
        {utc(2000, 12, 31, 23, 59, 59, 250), -0.75, false},
        {distantPast(), -63113904000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODateWithMs).toStdString());
        const ojson value = encodeDate(c.date, DateStyle::ReferenceSeconds);
        ASSERT_TRUE(value.is_number());
        // The kind of number matters for the bytes: as a fraction, zero would be written as 0.0
        // and the stored text would change.
        EXPECT_EQ(value.is_number_integer(), c.integer);
        EXPECT_DOUBLE_EQ(value.get<double>(), c.seconds);
        EXPECT_EQ(decodeDate(value, DateStyle::ReferenceSeconds), std::optional<QDateTime>(c.date));
        // Either number form reads.
        EXPECT_EQ(decodeDate(ojson(c.seconds), DateStyle::ReferenceSeconds),
                  std::optional<QDateTime>(c.date));
    }
    // A number far outside the allowed years gives no date, and neither does a boolean, which is
    // not converted to 1.
    EXPECT_FALSE(decodeDate(ojson(1e300), DateStyle::ReferenceSeconds).has_value());
    EXPECT_FALSE(decodeDate(ojson(true), DateStyle::ReferenceSeconds).has_value());
}

TEST(LinkCodingTest, datesFromOutsideLaterThanTomorrowAreTakenAsNow)
{
    const QDateTime now = utc(2026, 12, 13, 9, 30);
    // The guard has to stay alive during the whole test, because "tomorrow" is judged by this
    // clock.
    auto clock = test::FakeClock::install(now);
    struct Case
    {
        const char* date; // the member's JSON value
        const Coder* coder;
        QDateTime read;
    };
    const QDateTime tomorrow = now.addDays(1);
    // One day ahead is still accepted, and one second more is replaced by the present time. In
    // seconds since 2001 now is 818847000, so tomorrow is 818933400. Only the import decoder does
    // this; the decoder of the saved tree keeps 818933401.
    const std::vector<Case> cases = {
        {"\"2026-12-14T09:30:00Z\"", &importDecoder(), tomorrow},
        {"\"2026-12-14T09:30:01Z\"", &importDecoder(), now},
        {"\"9999-12-31T23:59:59Z\"", &importDecoder(), now},
        {"\"0001-01-01T00:00:00Z\"", &importDecoder(), distantPast()},
        {"818933400", &userDefaultsDecoder(), tomorrow},
        // The saved tree is our own: a date after tomorrow stays.
        {"818933401", &userDefaultsDecoder(), tomorrow.addSecs(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const QByteArray record =
            QByteArray(R"({"name":"n","path":"p","type":"url","modifiedAt":)") + c.date + "}";
        const DecodedLinks decoded = decodeLinks("[" + record + "]", *c.coder);
        ASSERT_TRUE(decoded.links.has_value()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.links->front().modifiedAt, std::optional<QDateTime>(c.read));
    }
    // Dropped records come from outside too.
    for (const char* seconds : {"818933401", "1e12", "252423993600"}) {
        SCOPED_TRACE(seconds);
        // Dragged records use the number form of the saved tree but the stricter rule for dates.
        // Even 1e12, which the saved tree refuses as unreadable, is taken as now here, so the drop
        // still works.
        const auto dropped =
            decodeTransfer(QByteArray(R"({"name":"n","path":"p","type":"url","createdAt":)") + seconds + "}");
        ASSERT_TRUE(dropped.has_value());
        EXPECT_EQ(dropped->createdAt, std::optional<QDateTime>(now));
    }
}

TEST(LinkCodingTest, identifiersAreUpperCase)
{
    LinkItem item = fullRecord();
    // Given in lower case, which is also how QUuid writes itself, so the encoder has to convert
    // it.
    item.id = QUuid::fromString(QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789"));
    const QByteArray text = encodeLinks({item}, userDefaultsEncoder());
    EXPECT_TRUE(text.contains("\"id\":\"ABCDEF01-2345-6789-ABCD-EF0123456789\""));
    // The whole text is searched, so a lower-case copy under some other key would be found too.
    EXPECT_FALSE(text.contains("abcdef01"));
}

TEST(LinkCodingTest, prettyOnlyForTheExportEncoder)
{
    const LinkItem item = fullRecord();
    const QByteArray pretty = encodeLinks({item}, exportEncoder());
    // Two spaces for each level: the record starts at 2 and its keys at 4.
    EXPECT_TRUE(pretty.startsWith("[\n  {\n    \""));
    // The child lies two levels further in, a list and an object, so its keys start at 8 spaces.
    EXPECT_TRUE(pretty.contains("\n        \"id\": \"11111111-2222"));

    for (const Coder* coder : {&checksumEncoder(), &userDefaultsEncoder()}) {
        const QByteArray compact = encodeLinks({item}, *coder);
        // Line breaks in the note are written as escapes, so none may appear. The two checks below
        // work only because no text in fullRecord contains a colon or comma followed by a space.
        EXPECT_FALSE(compact.contains('\n'));
        EXPECT_FALSE(compact.contains(": "));
        EXPECT_FALSE(compact.contains(", "));
    }
    // Text is written as UTF-8, not as \u escapes.
    EXPECT_TRUE(encodeLinks({item}, checksumEncoder()).contains(QStringLiteral("Café ✓").toUtf8()));
}

TEST(LinkCodingTest, fullRecordRoundTripsThroughEveryCoderPair)
{
    const LinkItem item = fullRecord();
    // Encoder and decoder must share the date form. The checksum form has no decoder of its own
    // and is read as an import, since both use ISO dates.
    const std::vector<std::pair<const Coder*, const Coder*>> pairs = {
        {&userDefaultsEncoder(), &userDefaultsDecoder()},
        {&exportEncoder(), &importDecoder()},
        {&checksumEncoder(), &importDecoder()},
    };
    for (const auto& [encoder, decoder] : pairs) {
        // The same record stands twice in the list. Both copies come back unchanged, so a repeated
        // identifier is neither refused nor replaced when reading.
        const DecodedLinks back = decodeLinks(encodeLinks({item, item}, *encoder), *decoder);
        ASSERT_TRUE(back.links.has_value()) << back.error.toStdString();
        ASSERT_EQ(back.links->size(), 2u);
        EXPECT_EQ(back.links->at(0), item);
        EXPECT_EQ(back.links->at(1), item);
        // The identifiers of the record, its child and its empty group were all in the text, so
        // nothing had to be made up.
        EXPECT_FALSE(back.report.generatedIdentity);
    }

    // Milliseconds survive the saved-tree form.
    LinkItem precise = item;
    // An ISO date would cut the 123 milliseconds off, so this goes through the transfer form,
    // which writes seconds with a fraction.
    precise.modifiedAt = utc(2026, 12, 13, 9, 30, 0, 123);
    const auto back = decodeTransfer(encodeTransfer(precise));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, precise);
}

TEST(LinkCodingTest, sortedOutputIsStable)
{
    const LinkItem item = fullRecord();
    // Two separate encodings of one record must agree to the byte, as a checksum over the text
    // would otherwise change without any change to the links.
    EXPECT_EQ(encodeLinks({item}, checksumEncoder()), encodeLinks({item}, checksumEncoder()));
}

TEST(LinkCodingTest, transferRejectsWhatIsNotOneRecord)
{
    // A transfer is one JSON object. Text that is not JSON, a list, and a type in the wrong case
    // each give no record, and no exception leaves the function.
    EXPECT_FALSE(decodeTransfer("not json").has_value());
    EXPECT_FALSE(decodeTransfer("[]").has_value());
    EXPECT_FALSE(decodeTransfer(R"({"name":"n","path":"p","type":"Url"})").has_value());
    const auto ok = decodeTransfer(R"({"name":"n","path":"p","type":"url","createdAt":10})");
    ASSERT_TRUE(ok.has_value());
    // The number form applies here: 10 means ten seconds after the start of 2001.
    EXPECT_EQ(*ok->createdAt, utc(2001, 1, 1, 0, 0, 10));
}

TEST(LinkCodingTest, invalidUtf8IsReplacedAndLoggedNotThrown)
{
    test::LogCapture capture;
    ojson value = ojson::object();
    // The two bytes in the middle can never occur in UTF-8. The JSON library throws on them by
    // default, which would lose the whole text for one damaged name.
    value["name"] = std::string("bad \xff\xfe text/here");
    QByteArray text;
    EXPECT_NO_THROW(text = dump(value, exportEncoder()));
    EXPECT_TRUE(text.contains("bad "));
    // What follows the damaged bytes is kept and its slash is still escaped.
    EXPECT_TRUE(text.contains("text\\/here"));
    // The result is valid JSON again, so it can be read back later.
    EXPECT_TRUE(parseJson(text).has_value());
    // One replacement pass gives one log line, not one for each bad byte.
    EXPECT_EQ(capture.messages(QStringLiteral("LinkItem")).size(), 1);
}

// encodeLinks writes its text directly, while toJson and dump go through a JSON document. The two
// have to agree byte for byte, so a new field or a change in escaping must be made in both.
TEST(LinkCodingTest, directWriterMatchesTheDocumentPath)
{
    LinkItem odd = fullRecord();
    // Mixes control characters with and without a short escape, a quote, a backslash, a slash and
    // characters of two and four UTF-8 bytes, because each takes a different way through the
    // escaping.
    odd.name = QStringLiteral("ctl \x01\x1f\x7f \b\f\r\t \\ \" / é 😀");
    odd.createdAt = utc(2026, 12, 13, 9, 30, 0, 123);
    odd.modifiedAt = utc(1990, 1, 2, 3, 4, 5, 6);
    odd.contentModifiedAt = QDateTime(); // invalid: left out by both paths
    // Both halves of a surrogate pair, each without its partner. They have no valid UTF-8 form, so
    // the two paths must replace them in the same way.
    odd.customIconName = QString(QChar(0xD800)) + QStringLiteral("lone ") + QChar(0xDC00);
    // Has nothing set but its type, which covers the values a record starts with.
    LinkItem bare;
    bare.type = LinkType::Url;
    // The lists hold none, one and three records, so that the brackets and commas between records
    // are compared too.
    const std::vector<std::vector<LinkItem>> lists = {{}, {fullRecord()}, {odd, bare, fullRecord()}};
    const Coder pretty{DateStyle::ReferenceSeconds, false, true};
    for (const Coder* coder :
         {&exportEncoder(), &checksumEncoder(), &userDefaultsEncoder(), &importDecoder(), &pretty}) {
        for (const auto& list : lists) {
            EXPECT_EQ(encodeLinks(list, *coder), dump(toJson(list, coder->dates), *coder));
        }
    }
    EXPECT_EQ(encodeTransfer(odd), dump(toJson(odd, DateStyle::ReferenceSeconds), userDefaultsEncoder()));
}

namespace {

// U+FEFF is invisible in an editor, so it is built from its number. At the start of UTF-8 text the
// same character serves as a byte order mark, and QString::fromUtf8 drops it there, so a reader
// that converted each field that way would lose it.
const QString feff(QChar(0xFEFF));

// The saved tree and the records dragged between windows keep a U+FEFF wherever it stands in
// a text, the start included, and are written back byte for byte.
class LinkCodingTextAsWrittenTest : public ::testing::TestWithParam<QString>
{};

TEST_P(LinkCodingTextAsWrittenTest, EveryTextFieldReadsAsWritten)
{
    const QString& text = GetParam();
    // The character is put at the start, at the end, at both ends and as the whole text of
    // different fields, in the record and in its child.
    LinkItem item = fullRecord();
    item.name = text + QStringLiteral("name");
    item.path = QStringLiteral("path") + text;
    item.stableId = text;
    item.noteContent = text + QStringLiteral("note") + text;
    item.customIconName = text + QStringLiteral("star");
    item.customIconColor = text;
    (*item.children)[0].name = text;
    (*item.children)[0].path = text + QStringLiteral("https://example.org");
    (*item.children)[0].stableId = text + QStringLiteral("CHILD");

    for (const Coder* coder : {&userDefaultsEncoder(), &exportEncoder(), &checksumEncoder()}) {
        const QByteArray written = encodeLinks({item}, *coder);
        // The date form of the encoder chooses the decoder, so the checksum form is read as an
        // import.
        const Coder& decoder = coder->dates == DateStyle::Iso8601 ? importDecoder() : userDefaultsDecoder();
        const DecodedLinks read = decodeLinks(written, decoder);
        ASSERT_TRUE(read.links) << read.error.toStdString();
        ASSERT_EQ(read.links->size(), 1u);
        const LinkItem& back = read.links->front();
        // Fields are compared one by one, so a failure names the field that lost a character.
        EXPECT_EQ(back.name, item.name);
        EXPECT_EQ(back.path, item.path);
        EXPECT_EQ(back.stableId, item.stableId);
        EXPECT_EQ(back.noteContent, item.noteContent);
        EXPECT_EQ(back.customIconName, item.customIconName);
        EXPECT_EQ(back.customIconColor, item.customIconColor);
        EXPECT_EQ(back.children->front().name, item.children->front().name);
        EXPECT_EQ(back.children->front().path, item.children->front().path);
        EXPECT_EQ(back.children->front().stableId, item.children->front().stableId);
        // Writing what was read must give the first text again. This also covers the fields that
        // are not compared above.
        EXPECT_EQ(encodeLinks(*read.links, *coder), written);
    }

    const std::optional<LinkItem> dropped = decodeTransfer(encodeTransfer(item));
    ASSERT_TRUE(dropped);
    // Compared through the encoded bytes, which is the promise made for dragged records.
    EXPECT_EQ(encodeTransfer(*dropped), encodeTransfer(item));
}

// The five texts have the character at the start, between two letters, at the end, alone, and
// twice in a row. The last one would reveal a reader that removes only the first.
INSTANTIATE_TEST_SUITE_P(FeffPlacements, LinkCodingTextAsWrittenTest,
                         ::testing::Values(feff + QStringLiteral("A"), QStringLiteral("A") + feff + QStringLiteral("B"),
                                           QStringLiteral("AB") + feff, feff, feff + feff));

} // namespace
