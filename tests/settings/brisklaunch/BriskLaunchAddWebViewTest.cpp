/*
 * Checks the form for adding or editing a web link at two levels. The first tests call static
 * functions of the form directly, mostly with tables of inputs and expected results, and need no
 * widget. The later ones build the whole sheet, drive it with key presses, mouse clicks and text
 * changes, and read the result from its committed signal. Both levels share the stored record and
 * the link sections built by the helpers here, so changing a name or address in a helper shifts
 * expectations in several tests.
 */
#include "settings/brisklaunch/BriskLaunchAddWebView.h"

#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "views/CapsuleButton.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

using Form = BriskLaunchAddWebView::Form;
using Values = BriskLaunchAddWebView::Values;

// Gives a genuinely decodable image, which the sheet test needs because it asserts that the
// favicon is displayed. The plain text bytes in storedWeb() are enough only where favicons are
// compared byte for byte.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    // QImage leaves its pixels uninitialised on construction, so they are filled before being
    // encoded.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, as a buffer has no file suffix from which Qt could infer it.
    image.save(&buffer, "PNG");
    return bytes;
}

BriskLaunchApp storedWeb()
{
    BriskLaunchApp app;
    app.name = QStringLiteral("Site");
    app.urlString = QStringLiteral("https://site.example");
    app.faviconData = QByteArray("icon");
    app.glyph = QStringLiteral("S");
    app.bgColorKey = QStringLiteral("green");
    return app;
}

// The glyph wins if anything is left after trimming, then the trimmed name, then a question mark.
// Only a letter taken from the name is capitalised: "bob" gives "B", while a typed "a" stays "a".
TEST(BriskLaunchAddWebViewTest, previewGlyphTakesWholeCharacters)
{
    struct Case
    {
        QString glyph;
        QString name;
        QString expected;
    };
    // The family emoji is three emoji held together by two joiners, so eight UTF-16 units must
    // come back as one character; cutting at the first QChar would leave half a surrogate pair.
    // The accented e must also stay decomposed, because QString equality compares code units and
    // does not normalise.
    const std::vector<Case> cases = {
        {{}, {}, QStringLiteral("?")},
        {QStringLiteral(" "), QStringLiteral("  \n"), QStringLiteral("?")},
        {{}, QStringLiteral("  bob"), QStringLiteral("B")},
        {QStringLiteral("a"), QStringLiteral("Zed"), QStringLiteral("a")},
        {QStringLiteral(" "), QStringLiteral("xylo"), QStringLiteral("X")},
        // A flag is two code points and one character.
        {QStringLiteral("🇫🇷"), {}, QStringLiteral("🇫🇷")},
        {{}, QStringLiteral("🇯🇵 Japan"), QStringLiteral("🇯🇵")},
        {QStringLiteral("👩‍👩‍👧x"), {}, QStringLiteral("👩‍👩‍👧")},
        {QStringLiteral("e\u0301t"), {}, QStringLiteral("e\u0301")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph.toStdString() + " / " + c.name.toStdString());
        EXPECT_EQ(BriskLaunchAddWebView::previewGlyph(c.glyph, c.name), c.expected);
    }
}

TEST(BriskLaunchAddWebViewTest, commitHandsOnTheFormAndKeepsTheFaviconOnlyForTheSameAddress)
{
    const BriskLaunchApp stored = storedWeb();
    struct Case
    {
        const char* name;
        std::optional<BriskLaunchApp> editing;
        Form form;
        std::optional<Values> expected;
    };
    // Matches storedWeb() field for field, so each variant below differs from the record in
    // exactly one respect.
    const Form same{QStringLiteral("Site"), QStringLiteral("https://site.example"), QStringLiteral("S"),
                    QStringLiteral("green"), false};
    // The address is compared and handed on untrimmed: one added space makes it a different
    // address, which costs the stored favicon, and the space is still there in the result.
    Form trailingSpace = same;
    trailingSpace.urlString += QLatin1Char(' ');
    Form bypass = same;
    bypass.bypassFavicon = true;
    // An expected nullopt means the form is refused, as with a blank address or a mailto one. A
    // glyph of only spaces becomes nullopt, whereas " ab " becomes "ab" with both letters kept. An
    // empty name does not block the commit.
    const std::vector<Case> cases = {
        {"add: texts as typed, no favicon",
         std::nullopt,
         {QString(), QStringLiteral("example.org"), QStringLiteral(" "), QStringLiteral("pink"), false},
         Values{QString(), QStringLiteral("example.org"), std::nullopt, std::nullopt, QStringLiteral("pink"),
                false}},
        {"edit, same address: stored favicon", stored, same,
         Values{QStringLiteral("Site"), QStringLiteral("https://site.example"), QByteArray("icon"),
                QStringLiteral("S"), QStringLiteral("green"), false}},
        {"edit, address with a trailing space: no favicon", stored, trailingSpace,
         Values{QStringLiteral("Site"), QStringLiteral("https://site.example "), std::nullopt,
                QStringLiteral("S"), QStringLiteral("green"), false}},
        {"edit, bypass: no favicon", stored, bypass,
         Values{QStringLiteral("Site"), QStringLiteral("https://site.example"), std::nullopt,
                QStringLiteral("S"), QStringLiteral("green"), true}},
        {"glyph trimmed, not shortened",
         std::nullopt,
         {QStringLiteral("N"), QStringLiteral("https://a.example"), QStringLiteral(" ab "),
          QStringLiteral("red"), false},
         Values{QStringLiteral("N"), QStringLiteral("https://a.example"), std::nullopt, QStringLiteral("ab"),
                QStringLiteral("red"), false}},
        {"blank address",
         std::nullopt,
         {QStringLiteral("N"), QStringLiteral(" \n "), {}, QStringLiteral("red"), false},
         std::nullopt},
        {"another scheme",
         std::nullopt,
         {QStringLiteral("N"), QStringLiteral("mailto:a@b"), {}, QStringLiteral("red"), false},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BriskLaunchAddWebView::commitValues(c.form, c.editing), c.expected);
    }
}

TEST(BriskLaunchAddWebViewTest, initialFormTakesTheRecordAndDrawsAColourOnlyWhenItHasNone)
{
    // The fixed seed makes runs repeatable, yet the checks ask only that the drawn key resolves to
    // a colour, so they don't depend on which one comes up.
    QRandomGenerator random(7);
    const Form added = BriskLaunchAddWebView::initialForm(std::nullopt, random);
    EXPECT_TRUE(added.name.isEmpty());
    EXPECT_TRUE(LinkItem::colorForKey(added.bgColor).has_value());
    const Form edited = BriskLaunchAddWebView::initialForm(storedWeb(), random);
    EXPECT_EQ(edited.urlString, QStringLiteral("https://site.example"));
    EXPECT_EQ(edited.bgColor, QStringLiteral("green"));
    BriskLaunchApp noColour = storedWeb();
    noColour.bgColorKey.reset();
    EXPECT_TRUE(
        LinkItem::colorForKey(BriskLaunchAddWebView::initialForm(noColour, random).bgColor).has_value());
}

// Each link is picked to match in a particular way. "Build" contains "tools" only in its address,
// and in capitals. "Café" matches an unaccented "cafe" only through its address, while "Cafe"
// matches through its name.
std::vector<BriskLaunchLinkSection> sectionsFixture()
{
    using test::webLink;
    return {
        {QStringLiteral("·root"),
         std::nullopt,
         {webLink(QStringLiteral("My Tools"), QStringLiteral("https://a.example")),
          webLink(QStringLiteral("Café"), QStringLiteral("https://cafe.example"))}},
        {QStringLiteral("Work▸Tools"),
         QStringLiteral("Work ▸ Tools"),
         {webLink(QStringLiteral("Build"), QStringLiteral("https://ci.example/TOOLS/x")),
          webLink(QStringLiteral("Cafe"), QStringLiteral("https://plain.example"))}},
    };
}

// Flattens sections into one list so that order and grouping are compared together. A section left
// without links would still show its bracketed title, so an empty result proves that sections with
// no match are dropped.
QStringList namesOf(const std::vector<BriskLaunchLinkSection>& sections)
{
    QStringList out;
    for (const BriskLaunchLinkSection& section : sections) {
        out << QStringLiteral("[%1]").arg(section.title.value_or(QStringLiteral("-")));
        for (const LinkItem& link : section.links)
            out << link.name;
    }
    return out;
}

TEST(BriskLaunchAddWebViewTest, filterMatchesNamesAndAddressesAsTyped)
{
    const auto sections = sectionsFixture();
    struct Case
    {
        QString search;
        QStringList expected;
    };
    // The search is trimmed and ignores case, and a blank one keeps everything. For " Tools ", "My
    // Tools" matches by name and "Build" by the /TOOLS/ in its address.
    const std::vector<Case> cases = {
        {QStringLiteral(" \n "), namesOf(sections)},
        {QStringLiteral(" Tools "),
         {QStringLiteral("[-]"), QStringLiteral("My Tools"), QStringLiteral("[Work ▸ Tools]"),
          QStringLiteral("Build")}},
        // Decomposed and precomposed forms match; no folding of accents.
        {QStringLiteral("cafe\u0301"), {QStringLiteral("[-]"), QStringLiteral("Café")}},
        {QStringLiteral("CAFÉ"), {QStringLiteral("[-]"), QStringLiteral("Café")}},
        {QStringLiteral("cafe"),
         {QStringLiteral("[-]"), QStringLiteral("Café"), QStringLiteral("[Work ▸ Tools]"),
          QStringLiteral("Cafe")}},
        {QStringLiteral("é"), {QStringLiteral("[-]"), QStringLiteral("Café")}},
        // Section titles are not searched.
        {QStringLiteral("Work"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(namesOf(BriskLaunchAddWebView::filteredSections(sections, c.search)), c.expected);
    }
}

// GoogleTest builds a new fixture for each test, so the environment exists before the sheet is
// created and outlives it, the sheet being a local of the test body.
class BriskLaunchAddWebSheetTest : public ::testing::Test
{
protected:
    test::TempEnvironment m_env;
};

TEST_F(BriskLaunchAddWebSheetTest, anotherSchemeDisablesAddWithAReasonAndReturnDoesNothing)
{
    BriskLaunchAddWebView sheet(std::nullopt, sectionsFixture());
    // A child of a hidden window reports isVisible() as false, so without showing the sheet the
    // checks on the problem label would mean nothing.
    sheet.show();
    QSignalSpy committed(&sheet, &BriskLaunchAddWebView::committed);
    auto* url = sheet.findChild<QLineEdit*>(QStringLiteral("webUrlLineEdit"));
    auto* confirm = sheet.findChild<CapsuleButton*>(QStringLiteral("confirmWebButton"));
    auto* problem = sheet.findChild<QLabel*>(QStringLiteral("addressProblemLabel"));
    ASSERT_TRUE(url && confirm && problem);
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(problem->isVisible());

    QTest::keyClicks(url, QStringLiteral("mailto:a@b"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_FALSE(problem->text().isEmpty());
    // Return in the line edit doesn't pass through the button, so a disabled button alone would
    // not prove that nothing is committed.
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_EQ(committed.count(), 0);

    url->setText(QStringLiteral("example.org"));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(problem->isVisible());
    // Return acts once, however often it is pressed before the presenter closes the sheet.
    QTest::keyClick(url, Qt::Key_Return);
    QTest::keyClick(url, Qt::Key_Return);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Asserted rather than expected, since reading the first emission below would be out of range
    // if there were none.
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(0).value<Values>().urlString, QStringLiteral("example.org"));
}

TEST_F(BriskLaunchAddWebSheetTest, glyphFieldKeepsOneCharacterAndThePreviewFollows)
{
    BriskLaunchApp stored = storedWeb();
    // Replaces the text bytes from storedWeb(), which could not be shown as a picture.
    stored.faviconData = pngBytes();
    stored.glyph = QStringLiteral("Long");
    BriskLaunchAddWebView sheet(stored, sectionsFixture());
    auto* glyph = sheet.findChild<QLineEdit*>(QStringLiteral("webGlyphLineEdit"));
    // A longer stored glyph stays whole until edited.
    EXPECT_EQ(glyph->text(), QStringLiteral("Long"));
    // The flag alone is four UTF-16 units, so the limit is on whole characters and a plain
    // QLineEdit length limit could not stand in for it.
    glyph->setText(QStringLiteral("🇫🇷x"));
    EXPECT_EQ(glyph->text(), QStringLiteral("🇫🇷"));
    EXPECT_EQ(sheet.form().glyph, QStringLiteral("🇫🇷"));

    EXPECT_TRUE(sheet.previewShowsFavicon());
    sheet.findChild<QLineEdit*>(QStringLiteral("webUrlLineEdit"))
        ->setText(QStringLiteral("https://other.example"));
    // The preview keeps the stored favicon after the address changes, although commitValues()
    // leaves it out for a different address.
    EXPECT_TRUE(sheet.previewShowsFavicon());
    // Edit mode offers no existing links and saves.
    EXPECT_EQ(sheet.findChild<QListWidget*>(), nullptr);
}

TEST_F(BriskLaunchAddWebSheetTest, choosingALinkHandsOnItsValuesWithTheSheetsColour)
{
    BriskLaunchAddWebView sheet(std::nullopt, sectionsFixture());
    sheet.show();
    QSignalSpy committed(&sheet, &BriskLaunchAddWebView::committed);
    // Typed so that the missing glyph checked at the end shows the chosen link's values being used
    // instead of the form's.
    sheet.findChild<QLineEdit*>(QStringLiteral("webGlyphLineEdit"))->setText(QStringLiteral("Z"));
    auto* search = sheet.findChild<QLineEdit*>(QStringLiteral("existingLinksSearchLineEdit"));
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("existingLinksListWidget"));
    ASSERT_TRUE(search && list);
    EXPECT_EQ(list->height(), BriskLaunchAddWebView::listHeight);
    search->setText(QStringLiteral("build"));
    ASSERT_EQ(list->count(), 2); // header and row
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Work ▸ Tools"));
    // With no flags set, the header can be neither selected nor activated like a link row.
    EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(committed.count(), 1);
    const Values values = committed.at(0).at(0).value<Values>();
    EXPECT_EQ(values.name, QStringLiteral("Build"));
    EXPECT_EQ(values.urlString, QStringLiteral("https://ci.example/TOOLS/x"));
    EXPECT_EQ(values.glyph, std::nullopt);
    // The sheet draws its colour at random when adding, so the expected key is read back from the
    // form.
    EXPECT_EQ(values.bgColorKey, sheet.form().bgColor);
    EXPECT_FALSE(values.bypassFavicon);
}

} // namespace
} // namespace marbletray
