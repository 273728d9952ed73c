/*
 * Checks how an export document turns into JSON and back. A table of small texts goes through
 * `ExportCoding::decode`, where each one either gives a document with the expected members or
 * fails with an error that names the culprit. The tests after it go the other way: they compare
 * the written bytes with a text set by hand, compare the links encoded once with two separate
 * encodings, and send awkward text through every listed field and back. The parameterised tests
 * hold a fake clock for their whole length, because a date in the future is judged against the
 * present.
 */
#include "sync/ExportCoding.h"
#include "model/LinkStore.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

using test::FakeClock;

// Parts left out are zero, so `utc(2025, 1, 1)` is midnight, the instant written as
// 2025-01-01T00:00:00Z. The milliseconds are there for testing that a fraction of a second is
// dropped when writing.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Every table text built by `with` extends this one, so it has to stay a single object whose last
// character is the closing brace.
const QByteArray minimal =
    R"({"version":6,"appVersion":"1.0","appBuild":"1","exportDate":"2025-03-14T09:26:53Z","links":[]})";

// The minimal document with one member replaced or added (`member` is `"key":value`).
QByteArray with(const QByteArray& member)
{
    // Works on a copy: the closing brace is chopped off, the member appended and the brace put
    // back, so `with("\"a\":1")` ends in `"links":[],"a":1}`. A key that `minimal` already has
    // then stands twice in the text, and the cases that give their own `links` count on the
    // decoder taking the later one.
    QByteArray text = minimal;
    text.chop(1);
    return text + "," + member + "}";
}

// One row of the decode table. Whether `check` is set decides which way the row is judged, so a
// row that must fail passes `nullptr` there and may add `errorHolds`.
struct DecodeCase
{
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    QByteArray text;
    /// Checks the document; null for a text that must fail.
    std::function<void(const ExportData&)> check;
    /// For failures: words the error must hold.
    const char* errorHolds = "";
};

class ExportDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
protected:
    // Set up before the test body and released after it. The row `futureDateTakenAsNow` depends on
    // it: a date in 2999 must come back as 2026-12-13 09:30, the time of this clock, which would
    // differ on each run with the real one.
    FakeClock::Guard clock = FakeClock::install();
};

TEST_P(ExportDecodeTest, Decodes)
{
    const DecodeCase& c = GetParam();
    QString error;
    const std::optional<ExportData> document = ExportCoding::decode(c.text, &error);
    // A row without a check must give no document, and its error must hold the given words, such
    // as `briskLaunchApps[0]` for a slot at index 0. Returning here keeps the empty function from
    // being called below.
    if (!c.check) {
        EXPECT_FALSE(document) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.errorHolds))) << error.toStdString();
        return;
    }
    // Has to be an ASSERT: it leaves the test when decoding failed, before the empty optional is
    // dereferenced on the next line.
    ASSERT_TRUE(document) << error.toStdString();
    c.check(*document);
}

// The rows down to `futureDateTakenAsNow` must decode; from `slotWithoutPath` on they must fail.
// Several failing rows differ from a readable text in one detail: a date with `.120` or `+01:00`
// is refused although it is a valid ISO 8601 date, and 3.5 is refused for an integer rather than
// rounded.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportDecodeTest,
    ::testing::Values(
        DecodeCase{"minimal", minimal,
                   [](const ExportData& d) {
                       EXPECT_EQ(d.version, 6);
                       EXPECT_EQ(d.appVersion, QStringLiteral("1.0"));
                       EXPECT_EQ(d.exportDate, utc(2025, 3, 14, 9, 26, 53));
                       EXPECT_TRUE(d.links.empty());
                       // A key missing from the text must leave its member empty, not filled with
                       // defaults. As the members are joined with `||`, a single one that is
                       // present fails the check.
                       EXPECT_FALSE(d.briskLaunchApps || d.weatherSettings || d.systemInfoSettings ||
                                    d.networkSettings || d.wifiSettings || d.clipboardSettings ||
                                    d.calendarSettings || d.widgetOrder || d.generalSettings ||
                                    d.lastModifiedBy || d.lastModifiedByMachineId || d.checksum ||
                                    d.settingsModifiedAt || d.deletedTombstones || d.briskLaunchEnabled);
                   }},
        DecodeCase{"unknownKeysAtEveryLevel",
                   with(R"("future":{"x":1},"systemInfoSettings":{"displayMode":"terminal","later":true},)"
                        R"("links":[{"name":"n","path":"p","type":"url","stableId":"S","extra":[1]}])"),
                   [](const ExportData& d) {
                       // The one link comes from the second `links` key, which replaces the empty
                       // array of `minimal`. Unknown keys stand at the top level, inside a
                       // settings object and inside a link, and none of them may stop the
                       // decoding. The ASSERT guards nothing here but the count itself.
                       ASSERT_EQ(d.links.size(), 1u);
                       EXPECT_EQ(d.systemInfoSettings->displayMode, QStringLiteral("terminal"));
                       EXPECT_FALSE(d.systemInfoSettings->menuBarOnly);
                   }},
        DecodeCase{"nullReadsAsAbsent", with(R"("settingsModifiedAt":null,"weatherSettings":null)"),
                   [](const ExportData& d) { EXPECT_FALSE(d.settingsModifiedAt || d.weatherSettings); }},
        DecodeCase{
            "temperatureUnitDropped",
            with(
                R"("weatherSettings":{"locationMode":"manual","manualCity":"Lyon","temperatureUnit":"fahrenheit"})"),
            [](const ExportData& d) { EXPECT_EQ(d.weatherSettings->manualCity, QStringLiteral("Lyon")); }},
        DecodeCase{"slotsWithNulls",
                   with(R"("briskLaunchApps":[null,{"id":"0F9B3E0A-6C39-4D8B-9C7E-1D2A3B4C5D6E","name":"W",)"
                        R"("path":"","urlString":"https:\/\/a.org"},null,null,null])"),
                   [](const ExportData& d) {
                       // Nulls keep their places instead of being squeezed out: the filled slot is
                       // still at index 1 of 5. The text is a raw string, so the decoder really
                       // meets `\/` and has to read it as a plain slash.
                       ASSERT_EQ(d.briskLaunchApps->size(), 5u);
                       EXPECT_FALSE((*d.briskLaunchApps)[0]);
                       EXPECT_EQ((*d.briskLaunchApps)[1]->urlString, QStringLiteral("https://a.org"));
                   }},
        DecodeCase{
            "tombstonesAndDates",
            with(
                R"("deletedTombstones":{"A":"2025-03-14T09:26:53Z"},"settingsModifiedAt":"2025-01-01T00:00:00Z")"),
            [](const ExportData& d) {
                // `at` throws if the key is missing, so a lost tombstone fails the test instead of
                // comparing against a default date.
                EXPECT_EQ(d.deletedTombstones->at(QStringLiteral("A")), utc(2025, 3, 14, 9, 26, 53));
                EXPECT_EQ(*d.settingsModifiedAt, utc(2025, 1, 1));
            }},
        DecodeCase{"futureDateTakenAsNow", with(R"("settingsModifiedAt":"2999-01-01T00:00:00Z")"),
                   [](const ExportData& d) { EXPECT_EQ(*d.settingsModifiedAt, utc(2026, 12, 13, 9, 30)); }},
        DecodeCase{"slotWithoutPath",
                   with(R"("briskLaunchApps":[{"id":"0F9B3E0A-6C39-4D8B-9C7E-1D2A3B4C5D6E","name":"W"}])"),
                   nullptr, "briskLaunchApps[0]"},
        DecodeCase{
            "fractionOfSecond",
            with(R"("links":[{"name":"n","path":"p","type":"url","createdAt":"2025-03-14T09:26:53.120Z"}])"),
            nullptr, "createdAt"},
        DecodeCase{"offset", with(R"("settingsModifiedAt":"2025-03-14T10:26:53+01:00")"), nullptr,
                   "settingsModifiedAt"},
        DecodeCase{"badBase64",
                   with(R"("links":[{"name":"n","path":"p","type":"note","noteRTFData":"@@@@"}])"), nullptr,
                   "noteRTFData"},
        DecodeCase{"wifiWithoutIsEnabled",
                   with(R"("wifiSettings":{"apNames":{"a4:2b:b0:0c:11:9f":"Office"}})"), nullptr,
                   "isEnabled"},
        DecodeCase{"unknownType", with(R"("links":[{"name":"n","path":"p","type":"alias"}])"), nullptr,
                   "type"},
        DecodeCase{"missingRequired",
                   R"({"version":6,"appVersion":"1.0","exportDate":"2025-03-14T09:26:53Z","links":[]})",
                   nullptr, "appBuild"},
        DecodeCase{"fractionalInteger", with(R"("calendarSettings":{"isEnabled":true,"maxEvents":3.5})"),
                   nullptr, "maxEvents"},
        DecodeCase{"stringForBoolean", with(R"("briskLaunchEnabled":"yes")"), nullptr, "briskLaunchEnabled"},
        DecodeCase{"topLevelArray", "[]", nullptr, "export document"},
        DecodeCase{"tooDeep", QByteArray(70, '[') + QByteArray(70, ']'), nullptr, ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(ExportCodingTest, OverTheSizeCapIsRefusedBeforeParsing)
{
    // `with` leaves the text ending in an opening quote and a brace. Chopping the brace leaves the
    // string open, the filler goes inside it, and `"}` closes both. The result is well-formed JSON
    // whose filler alone is as long as the cap, so the size is the one thing wrong with it.
    QByteArray huge = with(R"("lastModifiedBy":")");
    huge.chop(1);
    huge.append(QByteArray(ExportCoding::maxDocumentBytes, 'a')).append("\"}");
    QString error;
    EXPECT_FALSE(ExportCoding::decode(huge, &error));
    // The word tells a refusal for size from a parse error, which would also give no document.
    EXPECT_TRUE(error.contains(QLatin1String("larger"))) << error.toStdString();
}

// The state written by hand from the format's rules: sorted keys, two-space indent, slashes
// escaped, absent values left out, the one null an empty slot.
TEST(ExportCodingTest, TheFileFormIsExactlyTheFormatsRules)
{
    ExportData d;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    // The 999 milliseconds must be cut off, not rounded: the text below says 09:26:53, not
    // 09:26:54.
    d.exportDate = utc(2025, 3, 14, 9, 26, 53, 999);
    LinkItem link;
    // Given in lower case and braces, yet expected in the file in upper case without them.
    link.id = QUuid(QStringLiteral("{0f9b3e0a-6c39-4d8b-9c7e-1d2a3b4c5d6e}"));
    link.name = QStringLiteral("Café");
    link.path = QStringLiteral("https://a.org/x");
    link.type = LinkType::Url;
    link.stableId = QStringLiteral("S1");
    link.createdAt = utc(2025, 1, 2, 3, 4, 5);
    d.links = {link};
    d.briskLaunchEnabled = true;
    // A list holding one empty slot is written as an array with a `null`, whereas a list that is
    // absent altogether would leave out its key.
    d.briskLaunchApps = std::vector<std::optional<BriskLaunchApp>>{std::nullopt};
    d.wifiSettings = ExportWiFiSettings{
        true, QMap<QString, QString>{{QStringLiteral("a4:2b:b0:0c:11:9f"), QStringLiteral("Office")}}};
    d.widgetOrder = QStringList{QStringLiteral("timer")};
    // The third and fifth values are absent and get no key. The fourth is a zero that is present,
    // and it must be written as `"globalShortcutKeyCode": 0`: zero is a value, not a missing one.
    d.generalSettings = ExportGeneralSettings{true, QStringLiteral("link"), std::nullopt, 0, std::nullopt};
    // The keys differ only in case, which pins the sort order: by character code `B` comes before
    // `b`, and neither may overwrite the other.
    d.deletedTombstones = std::map<QString, QDateTime>{{QStringLiteral("b"), utc(2025, 2, 1)},
                                                       {QStringLiteral("B"), utc(2025, 2, 2)}};

    const QByteArray expected = R"({
  "appBuild": "1",
  "appVersion": "1.0",
  "briskLaunchApps": [
    null
  ],
  "briskLaunchEnabled": true,
  "deletedTombstones": {
    "B": "2025-02-02T00:00:00Z",
    "b": "2025-02-01T00:00:00Z"
  },
  "exportDate": "2025-03-14T09:26:53Z",
  "generalSettings": {
    "confirmBeforeQuit": true,
    "globalShortcutKeyCode": 0,
    "menuletIcon": "link"
  },
  "links": [
    {
      "createdAt": "2025-01-02T03:04:05Z",
      "id": "0F9B3E0A-6C39-4D8B-9C7E-1D2A3B4C5D6E",
      "name": "Café",
      "path": "https:\/\/a.org\/x",
      "stableId": "S1",
      "type": "url"
    }
  ],
  "version": 6,
  "widgetOrder": [
    "timer"
  ],
  "wifiSettings": {
    "apNames": {
      "a4:2b:b0:0c:11:9f": "Office"
    },
    "isEnabled": true
  }
})";
    EXPECT_EQ(ExportCoding::encode(d, LinkCoding::exportEncoder()), expected);

    const QByteArray compact = ExportCoding::encode(d, LinkCoding::checksumEncoder());
    EXPECT_FALSE(compact.contains(' ') && compact.contains("\": "));
    EXPECT_FALSE(compact.contains('\n'));
    // Both forms read back to the same record, the date without its fraction.
    ExportData expectedBack = d;
    // The fraction of the export date is the one thing lost on the way, so it is taken off the
    // expected record too; the other members must compare equal after either form.
    expectedBack.exportDate = utc(2025, 3, 14, 9, 26, 53);
    EXPECT_EQ(ExportCoding::decode(ExportCoding::encode(d, LinkCoding::exportEncoder())), expectedBack);
    EXPECT_EQ(ExportCoding::decode(compact), expectedBack);
}

// An export encodes its links once, compactly: the checksum, the content hash and (indented)
// the file all come from that text, and they are what two separate encodings give.
TEST(ExportCodingTest, LinksEncodedOnceGiveTheSameFileAndHashes)
{
    ExportData d;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    d.exportDate = utc(2025, 3, 14, 9, 26, 53);
    d.widgetOrder = QStringList{QStringLiteral("timer")};
    d.deletedTombstones = std::map<QString, QDateTime>{{QStringLiteral("t"), utc(2025, 2, 1)}};
    // Holds the characters that also structure JSON. Indenting text that is already encoded must
    // leave them alone inside a string. The name ends in a backslash, written as `\\` right before
    // the closing quote, so a scan that looks only one character back would take that quote for an
    // escaped one.
    LinkItem tricky = LinkItem::make(QStringLiteral("a \"quoted\" name, with [brackets] {braces}: and \\"),
                                     QStringLiteral("https://a.org/x?q=\"1\"&r=\\\\"), LinkType::Url);
    // The newline and the tab are real characters here, so they have to appear as escapes in the
    // encoded text, and the indented form must not treat them as layout.
    tricky.noteContent = QStringLiteral("line\nbreak\ttab \\\" ends in a backslash \\");
    // A group with a list of children that is present but empty, a different state from having no
    // list. Its `[]` must look the same in the indented file as when the indenting encoder writes
    // it directly.
    LinkItem empty = LinkItem::makeGroup(QStringLiteral("empty"));
    empty.children = std::vector<LinkItem>{};
    LinkItem note = LinkItem::makeNote(QStringLiteral("Café ☕"));
    note.noteRTFData = QByteArray("{\\rtf1 \"}\" ]");
    LinkItem nested = LinkItem::makeGroup(QStringLiteral("nested"));
    nested.children = std::vector<LinkItem>{LinkItem::makeGroup(QStringLiteral("inner")), tricky};
    d.links = {tricky, empty, note, nested, LinkItem::make(QString(), QString(), LinkType::File)};

    // The reference made the long way: the links are encoded compactly for the checksum, then the
    // whole document is encoded again for the file. The checksum covers the links alone, not the
    // settings or the dates around them.
    ExportData withChecksum = d;
    withChecksum.checksum =
        LinkStore::sha256Hex(LinkCoding::encodeLinks(d.links, LinkCoding::checksumEncoder()));
    // `d` carries no checksum of its own, yet the data must equal the encoding of `withChecksum`,
    // so `encodeExport` has to fill it in. The flag asks for the content hash as well; with
    // `false` that hash stays empty while the data is the same.
    const LinkStore::ExportResult once = LinkStore::encodeExport(d, true);
    EXPECT_EQ(once.data, ExportCoding::encode(withChecksum, LinkCoding::exportEncoder()));
    EXPECT_EQ(once.contentHash, LinkStore::contentHash(d));
    // A plain file export hashes no more than its checksum.
    const LinkStore::ExportResult plain = LinkStore::encodeExport(d, false);
    EXPECT_EQ(plain.data, once.data);
    EXPECT_TRUE(plain.contentHash.isEmpty());
}

// A U+FEFF is a character of the text wherever it stands, the start of a string included:
// every text field of a document reads as written, and the document is written back byte
// for byte.
struct TextField
{
    // Starts the name of each test made from this field, so it follows the same rules as the names
    // of the decode table.
    const char* name;
    // `put` and `take` must reach the same place in the document, or the comparison after reading
    // says nothing. Where the field is optional, `take` turns an absent value into an empty
    // string, which matches none of the texts tried and so shows up as a failure.
    std::function<void(ExportData&, const QString&)> put;
    std::function<QString(const ExportData&)> take;
};

// Needs a document with at least one link, as `front` on an empty list is undefined. The two
// overloads let `put` write through the reference while `take` reads from a const document.
LinkItem& firstLink(ExportData& d)
{
    return d.links.front();
}

const LinkItem& firstLink(const ExportData& d)
{
    return d.links.front();
}

// Looks through two optionals, the list of slots and the slot itself, so both must be filled
// before the call.
BriskLaunchApp& firstSlot(ExportData& d)
{
    return *d.briskLaunchApps->front();
}

const BriskLaunchApp& firstSlot(const ExportData& d)
{
    return *d.briskLaunchApps->front();
}

const TextField textFields[] = {
    {"appVersion", [](ExportData& d, const QString& t) { d.appVersion = t; },
     [](const ExportData& d) { return d.appVersion; }},
    {"appBuild", [](ExportData& d, const QString& t) { d.appBuild = t; },
     [](const ExportData& d) { return d.appBuild; }},
    {"linkName", [](ExportData& d, const QString& t) { firstLink(d).name = t; },
     [](const ExportData& d) { return firstLink(d).name; }},
    {"linkPath", [](ExportData& d, const QString& t) { firstLink(d).path = t; },
     [](const ExportData& d) { return firstLink(d).path; }},
    {"stableId", [](ExportData& d, const QString& t) { firstLink(d).stableId = t; },
     [](const ExportData& d) { return firstLink(d).stableId; }},
    {"noteContent", [](ExportData& d, const QString& t) { firstLink(d).noteContent = t; },
     [](const ExportData& d) { return firstLink(d).noteContent.value_or(QString()); }},
    {"customIconName", [](ExportData& d, const QString& t) { firstLink(d).customIconName = t; },
     [](const ExportData& d) { return firstLink(d).customIconName.value_or(QString()); }},
    {"customIconColor", [](ExportData& d, const QString& t) { firstLink(d).customIconColor = t; },
     [](const ExportData& d) { return firstLink(d).customIconColor.value_or(QString()); }},
    {"childName",
     [](ExportData& d, const QString& t) { firstLink(d).children->front().name = t; },
     [](const ExportData& d) { return firstLink(d).children->front().name; }},
    {"tombstoneKey",
     [](ExportData& d, const QString& t) {
         // Replaces the whole map with one entry, so that `begin()` in the matching `take` can
         // only be the key under test. The access point rows work the same way.
         d.deletedTombstones = std::map<QString, QDateTime>{{t, utc(2025, 2, 1)}};
     },
     [](const ExportData& d) { return d.deletedTombstones->begin()->first; }},
    {"accessPointName",
     [](ExportData& d, const QString& t) {
         d.wifiSettings = ExportWiFiSettings{true, QMap<QString, QString>{{QStringLiteral("a4:2b:b0:0c:11:9f"), t}}};
     },
     [](const ExportData& d) { return d.wifiSettings->apNames->first(); }},
    {"accessPointKey",
     [](ExportData& d, const QString& t) {
         d.wifiSettings = ExportWiFiSettings{true, QMap<QString, QString>{{t, QStringLiteral("Office")}}};
     },
     [](const ExportData& d) { return d.wifiSettings->apNames->firstKey(); }},
    {"manualCity",
     [](ExportData& d, const QString& t) { d.weatherSettings =
             ExportWeatherSettings{QStringLiteral("manual"), t, std::nullopt, std::nullopt, std::nullopt};
     },
     [](const ExportData& d) { return d.weatherSettings->manualCity; }},
    {"slotName", [](ExportData& d, const QString& t) { firstSlot(d).name = t; },
     [](const ExportData& d) { return firstSlot(d).name; }},
    {"slotPath", [](ExportData& d, const QString& t) { firstSlot(d).path = t; },
     [](const ExportData& d) { return firstSlot(d).path; }},
    {"slotBundleIdentifier", [](ExportData& d, const QString& t) { firstSlot(d).bundleIdentifier = t; },
     [](const ExportData& d) { return firstSlot(d).bundleIdentifier.value_or(QString()); }},
    {"widgetOrder", [](ExportData& d, const QString& t) { d.widgetOrder = QStringList{t}; },
     [](const ExportData& d) { return d.widgetOrder->front(); }},
    {"menuletIcon",
     [](ExportData& d, const QString& t) { d.generalSettings =
             ExportGeneralSettings{std::nullopt, t, std::nullopt, std::nullopt, std::nullopt};
     },
     [](const ExportData& d) { return d.generalSettings->menuletIcon.value_or(QString()); }},
    {"lastModifiedBy", [](ExportData& d, const QString& t) { d.lastModifiedBy = t; },
     [](const ExportData& d) { return d.lastModifiedBy.value_or(QString()); }},
    {"lastModifiedByMachineId", [](ExportData& d, const QString& t) { d.lastModifiedByMachineId = t; },
     [](const ExportData& d) { return d.lastModifiedByMachineId.value_or(QString()); }},
};

// Must stay above `feffPlacements`, whose initialisers use it: globals of one file are set up in
// the order they are written.
const QString feff(QChar(0xFEFF));
// At the start, in the middle, at the end, alone, and doubled before a letter outside ASCII. The
// start matters most: U+FEFF is also the byte order mark, and a decoder that strips one from the
// front of each string would lose it there and nowhere else.
const QString feffPlacements[] = {
    feff + QStringLiteral("A1"), QStringLiteral("A") + feff + QStringLiteral("1"),
    QStringLiteral("A1") + feff, feff, feff + feff + QStringLiteral("Ä"),
};

class ExportTextAsWrittenTest : public ::testing::TestWithParam<std::tuple<TextField, QString>>
{
protected:
    FakeClock::Guard clock = FakeClock::install();
};

TEST_P(ExportTextAsWrittenTest, ReadsAndWritesBackByteForByte)
{
    const auto& [field, text] = GetParam();
    ExportData d;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    d.exportDate = utc(2025, 3, 14, 9, 26, 53);
    LinkItem group = LinkItem::makeGroup(QStringLiteral("group"));
    group.createdAt = group.modifiedAt = utc(2025, 1, 2);
    LinkItem child = LinkItem::make(QStringLiteral("child"), QStringLiteral("https://a.org"), LinkType::Url);
    child.createdAt = child.modifiedAt = utc(2025, 1, 2);
    group.children = std::vector<LinkItem>{child};
    d.links = {group};
    BriskLaunchApp slot;
    slot.id = QUuid(QStringLiteral("{0f9b3e0a-6c39-4d8b-9c7e-1d2a3b4c5d6e}"));
    slot.name = QStringLiteral("Files");
    slot.path = QStringLiteral("/usr/share/applications/files.desktop");
    d.briskLaunchApps = std::vector<std::optional<BriskLaunchApp>>{slot};
    // Comes last on purpose: by now there is a link with a child and a filled slot, which the
    // link, child and slot fields need to reach. Put earlier, the text would be overwritten by the
    // setup.
    field.put(d, text);

    for (const LinkCoding::Coder* coder : {&LinkCoding::exportEncoder(), &LinkCoding::checksumEncoder()}) {
        const QByteArray written = ExportCoding::encode(d, *coder);
        ASSERT_TRUE(written.contains(text.toUtf8())) << field.name;
        QString error;
        // As import reads it, and as the sync reads a peer's file.
        for (const auto dates : {LinkCoding::DateSource::Outside, LinkCoding::DateSource::Own}) {
            const std::optional<ExportData> read = ExportCoding::decode(written, &error, dates);
            ASSERT_TRUE(read) << error.toStdString();
            EXPECT_EQ(field.take(*read), text) << field.name;
            // Encoding what was read catches a change anywhere in the document, not just in the
            // field that `take` looks at.
            EXPECT_EQ(ExportCoding::encode(*read, *coder), written) << field.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryField, ExportTextAsWrittenTest,
                         ::testing::Combine(::testing::ValuesIn(textFields), ::testing::ValuesIn(feffPlacements)),
                         [](const auto& info) {
                             // `Combine` varies its last list fastest, so the index modulo the
                             // number of placements is the placement: with five of them, test 7 is
                             // field 1 with placement 2, named `appBuild_2`. Without that number
                             // the tests of one field would share a name, which GoogleTest
                             // refuses.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(info.index % std::size(feffPlacements));
                         });

TEST(ExportCodingTest, AnEmptyTreesChecksumIsTheDigestOfTwoBrackets)
{
    // No links still give an array, so an empty tree has a checksum like any other. The digest
    // below is a fixed value for exactly these two bytes in lower-case hex; one added space or
    // newline would change it.
    EXPECT_EQ(LinkCoding::encodeLinks({}, LinkCoding::checksumEncoder()), QByteArray("[]"));
    EXPECT_EQ(LinkStore::sha256Hex("[]"),
              QStringLiteral("4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945"));
}

} // namespace
} // namespace marbletray
