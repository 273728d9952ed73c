/*
 * Checks a brisk-launch slot record from both ends: the JSON it is stored as, and what it works
 * out from its fields (kind, launch address, glyph, favicon switch). Records are built in memory
 * by the named helpers or read from literal JSON through BriskLaunchApp::fromJson. The test of the
 * stored forms compares exact text, so a change in key order or escaping fails it even where the
 * values stay equal. The tests share constants and helpers but no changing state.
 */
#include "launch/BriskLaunchApp.h"

#include "model/LinkCoding.h"

#include <gtest/gtest.h>

#include <vector>

using namespace marbletray;

namespace {

using Json = nlohmann::ordered_json;

// Throws on text that is not JSON, so the tables below hold well-formed documents, and what they
// try out is BriskLaunchApp::fromJson, not the parser.
Json parse(const char* text)
{
    return Json::parse(text);
}

// ordered_json iterates in the order members were added, so comparing this list checks the written
// order and also catches a key too many or too few.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Spelled the way toJson writes identifiers: upper case, hyphens, no braces. It has to be fixed
// because whole stored strings are compared.
const char* const someId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

/// A record named `name`, then changed by `edit`.
template <typename Edit> BriskLaunchApp named(const QString& name, Edit edit)
{
    BriskLaunchApp app;
    app.name = name;
    edit(app);
    return app;
}

BriskLaunchApp named(const QString& name)
{
    return named(name, [](BriskLaunchApp&) {});
}

} // namespace

// An unset optional field leaves no key at all, while path is written as an empty string, since
// fromJson refuses a record without it.
TEST(BriskLaunchAppTest, aRecordWithOnlyANameWritesIdNameAndAnEmptyPath)
{
    const BriskLaunchApp app = named(QStringLiteral("Files"));
    const Json json = app.toJson();
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id", "name", "path"}));
    EXPECT_EQ(json["path"], "");
    EXPECT_EQ(json["name"], "Files");
    const std::string id = json["id"].get<std::string>();
    // QUuid::toString gives lower-case digits and the stored form is upper case, hence toUpper
    // before comparing.
    EXPECT_EQ(QString::fromStdString(id), app.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(app.isWeb());
}

// Each case runs both ways: the record must be written as exactly this text, and the text must
// read back to the same fields. Comparing text instead of JSON values also covers key order, the
// absence of spaces and the slashes stored as \/.
TEST(BriskLaunchAppTest, eachSlotKindHasItsStoredForm)
{
    const QUuid id = QUuid::fromString(QLatin1String(someId));
    struct Case
    {
        const char* what;
        BriskLaunchApp app;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"application",
         named(QStringLiteral("Text Editor"),
               [&](BriskLaunchApp& a) {
                   a.id = id;
                   a.path = QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop");
                   a.bundleIdentifier = QStringLiteral("org.gnome.TextEditor.desktop");
               }),
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Text Editor",)"
         R"("path":"\/usr\/share\/applications\/org.gnome.TextEditor.desktop",)"
         R"("bundleIdentifier":"org.gnome.TextEditor.desktop"})"},
        {"web link with favicon",
         named(QStringLiteral("example.org"),
               [&](BriskLaunchApp& a) {
                   a.id = id;
                   a.urlString = QStringLiteral("https://example.org/a");
                   // Bytes that are not valid UTF-8, stored as Base64. The five bytes become eight
                   // characters with one = of padding, iVBOR/8=, and its slash is then escaped
                   // like the others, which gives iVBOR\/8= in the stored text.
                   a.faviconData = QByteArray("\x89PNG\xff", 5);
                   a.glyph = QStringLiteral("E");
                   a.bgColorKey = QStringLiteral("blue");
               }),
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"example.org","path":"",)"
         R"("urlString":"https:\/\/example.org\/a","faviconData":"iVBOR\/8=","glyph":"E","bgColorKey":"blue"})"},
        {"web link showing its glyph",
         named(QStringLiteral("Mail"),
               [&](BriskLaunchApp& a) {
                   a.id = id;
                   a.urlString = QStringLiteral("https://mail.example.org");
                   a.glyph = QStringLiteral("M");
                   a.bypassFavicon = true;
               }),
         R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Mail","path":"",)"
         R"("urlString":"https:\/\/mail.example.org","glyph":"M","bypassFavicon":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray written = LinkCoding::dump(c.app.toJson(), LinkCoding::userDefaultsEncoder());
        EXPECT_EQ(written.toStdString(), std::string(c.stored));

        // Reads the literal, not written, so the reader is held to the stored form even when the
        // writer's check above has failed.
        const std::optional<BriskLaunchApp> read = BriskLaunchApp::fromJson(Json::parse(c.stored));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->id, c.app.id);
        EXPECT_EQ(read->name, c.app.name);
        EXPECT_EQ(read->path, c.app.path);
        EXPECT_EQ(read->bundleIdentifier, c.app.bundleIdentifier);
        EXPECT_EQ(read->urlString, c.app.urlString);
        EXPECT_EQ(read->faviconData, c.app.faviconData);
        EXPECT_EQ(read->glyph, c.app.glyph);
        EXPECT_EQ(read->bgColorKey, c.app.bgColorKey);
        EXPECT_EQ(read->bypassFavicon, c.app.bypassFavicon);
        EXPECT_EQ(read->isWeb(), c.app.isWeb());
    }
}

TEST(BriskLaunchAppTest, documentsThatReadAndWhatTheyReadTo)
{
    struct Case
    {
        const char* document;
        const char* name;
        // Unset stands for a key that is missing or null, a set but empty string for a key holding
        // "". The difference matters, since a set urlString is what makes a slot a web slot.
        std::optional<QString> urlString;
        std::optional<QString> glyph;
        // The expected bytes of "AAEC" are given with their length because they start with a zero
        // byte, where a plain C string would end.
        std::optional<QByteArray> favicon;
        // A stored false stays a set value and must not read to unset.
        std::optional<bool> bypass;
    };
    const std::vector<Case> cases = {
        // Lower-case identifiers are read too.
        {R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"a","path":""})", "a", {}, {}, {}, {}},
        // Null is absent; unknown keys are ignored.
        {R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"b","path":"","glyph":null,"urlString":null,
             "bundleIdentifier":null,"faviconData":null,"bgColorKey":null,"bypassFavicon":null,"extra":[1,2]})",
         "b",
         {},
         {},
         {},
         {}},
        {R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"c","path":"","urlString":""})",
         "c",
         QString(),
         {},
         {},
         {}},
        {R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"d","path":"","faviconData":""})",
         "d",
         {},
         {},
         QByteArray(""),
         {}},
        {R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"e","path":"","bypassFavicon":false,
             "glyph":"  "})",
         "e",
         {},
         QStringLiteral("  "),
         {},
         false},
        {R"({"id":"00000000-0000-0000-0000-000000000000","name":"","path":"","faviconData":"AAEC"})",
         "",
         {},
         {},
         QByteArray("\x00\x01\x02", 3),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        QString error;
        const std::optional<BriskLaunchApp> app = BriskLaunchApp::fromJson(parse(c.document), &error);
        // ASSERT because the lines below dereference app; it ends the test, so later documents are
        // not tried after a failure here.
        ASSERT_TRUE(app) << error.toStdString();
        EXPECT_EQ(app->name, QString::fromUtf8(c.name));
        EXPECT_EQ(app->urlString, c.urlString);
        EXPECT_EQ(app->glyph, c.glyph);
        EXPECT_EQ(app->faviconData, c.favicon);
        EXPECT_EQ(app->bypassFavicon, c.bypass);
        EXPECT_FALSE(app->bundleIdentifier);
        EXPECT_FALSE(app->bgColorKey);
    }
}

// One bad field refuses the whole record, optional fields included: null passes for those, a value
// of the wrong type does not, and nothing is converted (neither 1 nor "true" is a bool). The id
// must be hyphenated and without braces, though QUuid::fromString takes braces too. Base64 is read
// strictly: "AAE" lacks its padding, and a line break inside is refused, while
// QByteArray::fromBase64 by default skips characters outside the alphabet.
TEST(BriskLaunchAppTest, documentsThatFail)
{
    const std::vector<const char*> documents = {
        R"(null)",
        R"([])",
        R"("slot")",
        R"({})",
        // "path" is required, also for a web link.
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","urlString":"https://a.example"})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","path":""})",
        R"({"name":"a","path":""})",
        R"({"id":null,"name":"a","path":""})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":null,"path":""})",
        R"({"id":"not-a-uuid","name":"a","path":""})",
        R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","name":"a","path":""})",
        R"({"id":"6F9619FF8B86D011B42D00C04FC964FF","name":"a","path":""})",
        R"({"id":42,"name":"a","path":""})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":7,"path":""})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":false})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","bundleIdentifier":1})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","urlString":{}})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","glyph":["x"]})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","bgColorKey":true})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","bypassFavicon":"true"})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","bypassFavicon":1})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","faviconData":"not base64!"})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","faviconData":"AAE"})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","faviconData":"AA\nEC"})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"a","path":"","faviconData":[0,1]})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // New for each document, so a reason left by the one before cannot pass for this one's.
        QString error;
        EXPECT_FALSE(BriskLaunchApp::fromJson(parse(document), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// The glyph counts once leading white space is dropped: " ab" gives "a", in its own case, whatever
// the name. When nothing is left, or it is unset, the name's first character is upper-cased
// instead, so a glyph of spaces with "site" gives "S". With no name either, the result is empty.
// The result can be longer than one QChar.
TEST(BriskLaunchAppTest, effectiveGlyph)
{
    struct Case
    {
        std::optional<QString> glyph;
        QString name;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("   "), QStringLiteral("site"), QStringLiteral("S")},
        {QStringLiteral(" ab"), QStringLiteral("Zed"), QStringLiteral("a")},
        {std::nullopt, QString(), QString()},
        {QString(), QStringLiteral("x"), QStringLiteral("X")},
        // A flag is one character, however many code points it takes.
        {QStringLiteral("\U0001F1EB\U0001F1F7x"), QStringLiteral("n"),
         QStringLiteral("\U0001F1EB\U0001F1F7")},
        // A letter with a combining mark stays whole, in its case.
        {QStringLiteral("\n e\u0301t\u00e9 "), QStringLiteral("n"), QStringLiteral("e\u0301")},
        {QStringLiteral("\u3000\u2028Q"), QStringLiteral("n"), QStringLiteral("Q")},
        // The name's first character, upper-cased with the full mapping, untrimmed.
        {std::nullopt, QStringLiteral("\u00dfe"), QStringLiteral("SS")},
        {std::nullopt, QStringLiteral(" lead"), QStringLiteral(" ")},
        {std::nullopt, QStringLiteral("\U0001F600 smile"), QStringLiteral("\U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        BriskLaunchApp app = named(c.name);
        app.glyph = c.glyph;
        EXPECT_EQ(app.effectiveGlyph(), c.expected);
    }
}

// The kind depends on whether urlString is set, not on whether it is usable: an empty address and
// one that does not parse are still web, with nothing to launch.
TEST(BriskLaunchAppTest, launchURLAndKind)
{
    struct Case
    {
        const char* what;
        QString path;
        std::optional<QString> urlString;
        bool isWeb;
        // Unset means nothing to launch; an empty QUrl returned instead would not compare equal.
        std::optional<QUrl> expected;
    };
    const std::vector<Case> cases = {
        {"web", QString(), QStringLiteral("https://example.org/x?q=1"), true,
         QUrl(QStringLiteral("https://example.org/x?q=1"))},
        {"empty address", QString(), QString(), true, std::nullopt},
        {"address that does not parse", QString(), QStringLiteral("http://exa mple.org:port"), true,
         std::nullopt},
        // The address wins over a path.
        {"web with a path", QStringLiteral("/tmp/a.desktop"), QStringLiteral("https://a.example"), true,
         QUrl(QStringLiteral("https://a.example"))},
        {"application", QStringLiteral("/usr/share/applications/a b.desktop"), std::nullopt, false,
         QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/a b.desktop"))},
        {"nothing", QString(), std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BriskLaunchApp app = named(QStringLiteral("n"));
        app.path = c.path;
        app.urlString = c.urlString;
        EXPECT_EQ(app.isWeb(), c.isWeb);
        EXPECT_EQ(app.launchURL(), c.expected);
    }
}

TEST(BriskLaunchAppTest, bypassesFaviconFollowsTheSwitch)
{
    // A new record has the switch unset, which must read as off, just like a stored false.
    BriskLaunchApp app = named(QStringLiteral("n"));
    EXPECT_FALSE(app.bypassesFavicon());
    app.bypassFavicon = false;
    EXPECT_FALSE(app.bypassesFavicon());
    app.bypassFavicon = true;
    EXPECT_TRUE(app.bypassesFavicon());
}
