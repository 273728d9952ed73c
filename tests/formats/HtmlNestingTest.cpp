/*
 * Checks the nesting depth that HtmlNesting::depth reports for HTML markup against the depth at
 * which Qt's reader is expected to nest the same elements. Every row of the table pairs markup
 * with a fixed depth, and one parameterized test compares the two, exactly or as a lower bound.
 * Those rows run without a limit; a separate test passes a limit and checks that the scan gives up
 * soon after crossing it. Qt's reader itself is not run here.
 */
#include "formats/html/HtmlNesting.h"

#include <QString>

#include <gtest/gtest.h>

#include <climits>

using namespace marbletray;

namespace {

QString times(const QString& text, int count)
{
    return text.repeated(count);
}

struct NestingCase
{
    const char* name;
    QString html;
    int depth;
    /// Markup Qt's reader nests at least `depth` deep by rules the scan cannot follow whole:
    /// the scan may find more, never less. Otherwise it finds exactly `depth`.
    bool atLeast = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NestingCase. A failing case then shows its name instead of a dump of the struct's bytes.
void PrintTo(const NestingCase& c, std::ostream* out)
{
    *out << c.name;
}

class HtmlNestingTest : public ::testing::TestWithParam<NestingCase>
{};

TEST_P(HtmlNestingTest, IsAsDeepAsQtsReaderNestsTheElements)
{
    const NestingCase& c = GetParam();
    // INT_MAX takes the bound out of play, so a wrong depth cannot hide behind an early stop.
    const int depth = HtmlNesting::depth(c.html, INT_MAX);
    if (c.atLeast) {
        EXPECT_GE(depth, c.depth);
    } else {
        EXPECT_EQ(depth, c.depth);
    }
}

// Repeats make the numbers easy to check: NestedTables opens table, tr and td 30 times over, so 90
// elements are open around the x, while 500 paragraphs that are never ended stay at 1 because each
// new one closes the one before. Names must be unique and alphanumeric, as they become the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlNestingTest,
    ::testing::Values(
        NestingCase{"Paragraphs", QStringLiteral("<p>one</p><p>two</p>"), 1},
        NestingCase{
            "AsABrowserCopiesIt",
            QStringLiteral("<meta charset=\"utf-8\"><span style=\"color: rgb(32, 33, 34);\">A <b>bold</b> "
                           "<a href=\"https://example.org/?a=1&amp;b=2\">link</a></span><br>"),
            2},
        NestingCase{"NestedBlocks",
                    times(QStringLiteral("<div>"), 40) + QStringLiteral("x") +
                        times(QStringLiteral("</div>"), 40),
                    40},
        NestingCase{"NestedTables",
                    times(QStringLiteral("<table><tr><td>"), 30) + QStringLiteral("x") +
                        times(QStringLiteral("</td></tr></table>"), 30),
                    90},
        // What the reader ends by itself never adds up.
        NestingCase{"ParagraphsNeverEnded", times(QStringLiteral("<p>text"), 500), 1},
        NestingCase{"ListItemsNeverEnded", QStringLiteral("<ul>") + times(QStringLiteral("<li>item"), 500),
                    2},
        NestingCase{"RowsAndCellsNeverEnded",
                    QStringLiteral("<table>") + times(QStringLiteral("<tr><td>a<td>b"), 500) +
                        QStringLiteral("</table>"),
                    3},
        NestingCase{"CellsWithoutATable", times(QStringLiteral("<td>cell</td>"), 500), 3},
        NestingCase{"TermsAndDefinitions", QStringLiteral("<dl>") + times(QStringLiteral("<dt>a<dd>b"), 500),
                    3},
        NestingCase{"ElementsThatHoldNothing",
                    QStringLiteral("<p>") + times(QStringLiteral("a<br><img src=\"x.png\"><hr>"), 500), 2},
        NestingCase{"ItemsWithACheckbox",
                    QStringLiteral("<ul>") +
                        times(QStringLiteral("<li><input type=\"checkbox\"> task</li>"), 500),
                    3},
        NestingCase{"BreaksEndedAsElements", times(QStringLiteral("<p>a<br></br>b</p>"), 500), 2},
        NestingCase{"SelfClosed", times(QStringLiteral("<div/>"), 500), 1},
        // Tags in comments and quoted values are no tags; unquoted names are.
        NestingCase{"TagsInCommentsAndValues",
                    QStringLiteral("<!-- <div><div> --><a title=\"<div>\"><a title='<div>'>x</a></a>"), 2},
        NestingCase{"QuotedAndCapitalNames",
                    times(QStringLiteral("<\"div\">"), 5) + times(QStringLiteral("<DIV>"), 5), 10},
        NestingCase{"AnUnclosedTagSwallowsTheNext", times(QStringLiteral("<<div>"), 500), 0},
        // Qt nests these as deep as their number; rules that depend on styles or on character
        // references keep the scan from seeing where they end.
        NestingCase{"ParagraphsInInlineElements",
                    QStringLiteral("<p>") + times(QStringLiteral("<b><p><div><p></b>"), 100), 200, true},
        NestingCase{"AnElementEndedByTheBreakBeforeIt", times(QStringLiteral("<br><b></br><div></b>"), 100),
                    100, true},
        NestingCase{"NamesWithReferences", times(QStringLiteral("<t&#97;ble><tr><td>"), 100), 300, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlNestingBoundTest, StopsReadingOncePastTheBound)
{
    // 3800 repeats of three elements would come to 11400 levels if read to the end.
    const QString deep = times(QStringLiteral("<table><tr><td>"), 3800);
    const int depth = HtmlNesting::depth(deep, 64);
    EXPECT_GT(depth, 64);
    // Depth 63 is reached after 21 repeats and 66 after 22, so a scan that stops within the repeat
    // that crosses 64 stays below 67.
    EXPECT_LE(depth, 64 + 3) << "read no further";
    const QString atTheBound = times(QStringLiteral("<div>"), 64);
    // A depth equal to the bound is not past it and comes back exact.
    EXPECT_EQ(HtmlNesting::depth(atTheBound, 64), 64);
}

} // namespace
