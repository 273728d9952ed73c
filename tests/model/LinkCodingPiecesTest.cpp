/*
 * Checks that a list of links encoded in several pieces gives the same bytes as encoding it in one
 * pass. encodeLinkPieces cuts the list into JSON arrays, and these are then joined compactly or
 * appended with indentation. The trees cover uneven sizes, nesting and empty groups, because the
 * cut depends on how the records are spread. The last test builds its own pieces, to place empty
 * ones where it wants them.
 */
#include "model/LinkCoding.h"

#include "platform/json/JsonWriter.h"
#include "support/ForcedChunks.h"
#include "support/LinkTrees.h"

#include <gtest/gtest.h>

#include <string>

using namespace marbletray;

namespace {

// A note with text that needs escaping, for the indentation's string handling.
LinkItem note(const QString& name)
{
    LinkItem item = test::webLink(name);
    item.type = LinkType::Note;
    item.path.clear();
    // Brackets, braces, quotes and backslashes inside a string must not be taken for structure,
    // and the line break has to stay an escape in the output.
    item.noteContent = QStringLiteral("{\\rtf1 \"quoted\" [not an array] {braces} \\\\ end}\n") + name;
    return item;
}

// Builds count groups with a fixed pattern. Of the members 0 to 11, numbers 3 and 10 are notes and
// the rest web links. Groups 1, 5, 9 and so on also get a nested group and an empty one.
std::vector<LinkItem> groups(int count, int membersEach)
{
    std::vector<LinkItem> tree;
    for (int g = 0; g < count; ++g) {
        std::vector<LinkItem> members;
        for (int m = 0; m < membersEach; ++m) {
            const QString name = QStringLiteral("g%1 m%2").arg(g).arg(m);
            members.push_back(m % 7 == 3 ? note(name) : test::webLink(name, QStringLiteral("https://x.example/") + name));
        }
        if (g % 4 == 1) {
            // A nested group, and an empty one.
            members.push_back(test::group(QStringLiteral("inner %1").arg(g), {test::webLink(QStringLiteral("deep"))}));
            members.push_back(test::group(QStringLiteral("empty %1").arg(g)));
        }
        tree.push_back(test::group(QStringLiteral("group %1").arg(g), std::move(members)));
    }
    return tree;
}

struct TreeCase
{
    const char* what;
    std::vector<LinkItem> tree;
};

std::vector<TreeCase> treeCases()
{
    // Three small groups with one of 400 members put in second place, so an even split by number
    // of records would be very uneven in work.
    std::vector<LinkItem> lopsided = groups(3, 2);
    lopsided.insert(lopsided.begin() + 1, groups(1, 400).front());
    std::vector<LinkItem> flat;
    for (int i = 0; i < 50; ++i) {
        flat.push_back(i % 5 == 0 ? note(QString::number(i)) : test::webLink(QString::number(i)));
    }
    std::vector<LinkItem> heavyFirst = groups(1, 400);
    heavyFirst.push_back(test::webLink(QStringLiteral("after 1")));
    heavyFirst.push_back(test::webLink(QStringLiteral("after 2")));
    std::vector<LinkItem> heavyLast{test::webLink(QStringLiteral("before"))};
    heavyLast.push_back(groups(1, 400).front());
    return {
        {"empty", {}},
        {"one link", {test::webLink(QStringLiteral("only"))}},
        {"flat", flat},
        {"groups", groups(40, 12)},
        {"one group much larger than the rest", lopsided},
        {"a heavy first group", heavyFirst},
        {"a heavy last group", heavyLast},
        {"one group holding everything", groups(1, 300)},
    };
}

} // namespace

// Pieces made on several threads give byte for byte what one pass writes, compact and
// indented, whatever the number of pieces.
TEST(LinkCodingPiecesTest, PiecesJoinToTheOnePassEncoding)
{
    for (const TreeCase& c : treeCases()) {
        const QByteArray whole = LinkCoding::encodeLinks(c.tree, LinkCoding::checksumEncoder());
        for (const int pieces : test::chunkCounts) {
            SCOPED_TRACE(std::string(c.what) + ", pieces " + std::to_string(pieces));
            const std::vector<QByteArray> made =
                LinkCoding::encodeLinkPieces(c.tree, LinkCoding::checksumEncoder(), pieces, 1);
            // There is at most one piece for each top-level record, and at least one even for an
            // empty tree. The single group of 300 members therefore stays whole, however many
            // pieces are asked for.
            EXPECT_LE(made.size(), std::max<size_t>(1, std::min<size_t>(size_t(pieces), c.tree.size())));
            // Keeps the comparison meaningful: an encoder that always returned one piece would
            // pass every other check.
            if (c.tree.size() >= 3 && pieces >= 3) {
                EXPECT_GE(made.size(), 2u) << "split";
            }
            for (const QByteArray& piece : made) {
                // An empty array takes two bytes, "[]". It is allowed only as the sole piece, for
                // an empty tree.
                EXPECT_TRUE(made.size() == 1 || piece.size() > 2) << "an empty piece among several";
            }
            EXPECT_EQ(LinkCoding::joinLinkPieces(made), whole);
            for (const int depth : {0, 1, 3}) {
                // Starts with other text, to show that the indented array is appended and what
                // stood before is kept.
                QByteArray indented("prefix:");
                JsonWriter::appendIndentedPieces(indented, made, depth);
                EXPECT_EQ(indented, QByteArray("prefix:") + JsonWriter::indented(whole, depth)) << "depth " << depth;
            }
        }
    }
}

// A small tree is not cut: threads would cost more than they save.
TEST(LinkCodingPiecesTest, ASmallTreeIsOnePiece)
{
    // Five groups of three members, encoded with the default piece settings instead of the forced
    // ones used above.
    const std::vector<LinkItem> tree = groups(5, 3);
    EXPECT_EQ(LinkCoding::encodeLinkPieces(tree, LinkCoding::checksumEncoder()).size(), 1u);
}

// Pieces joined as they come, an empty one anywhere among them: the array of their records,
// compact and indented, with nothing lost around it.
TEST(LinkCodingPiecesTest, EmptyPiecesAddNothing)
{
    // Each item is made once and encoded both alone and in the whole list, so its identifiers and
    // dates are the same on both sides of the comparison.
    const LinkItem linkA = test::webLink(QStringLiteral("a"));
    const LinkItem linkB = test::webLink(QStringLiteral("b"));
    const LinkItem noteC = note(QStringLiteral("c"));
    const QByteArray a = LinkCoding::encodeLinks({linkA}, LinkCoding::checksumEncoder());
    const QByteArray bc = LinkCoding::encodeLinks({linkB, noteC}, LinkCoding::checksumEncoder());
    const QByteArray abc = LinkCoding::encodeLinks({linkA, linkB, noteC}, LinkCoding::checksumEncoder());
    // Joining must drop such a piece together with its comma: leaving one in would give ",," or a
    // comma beside a bracket.
    const QByteArray none("[]");
    struct Case
    {
        const char* what;
        std::vector<QByteArray> pieces;
        QByteArray whole;
    };
    const Case cases[] = {
        {"empty first", {none, a, bc}, abc},     {"empty between", {a, none, bc}, abc},
        {"empty last", {a, bc, none}, abc},      {"empties around one", {none, none, abc, none}, abc},
        {"all empty", {none, none, none}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkCoding::joinLinkPieces(c.pieces), c.whole);
        QByteArray parts;
        // Takes the joined array part by part. The parts are views, so each is copied as it
        // arrives.
        LinkCoding::forEachPart(c.pieces, [&parts](QByteArrayView part) { parts.append(part); });
        EXPECT_EQ(parts, c.whole);
        for (const int depth : {0, 1, 2}) {
            // The document's own text before the array stays whole.
            const QByteArray before("{\n  \"links\": ");
            QByteArray indented = before;
            JsonWriter::appendIndentedPieces(indented, c.pieces, depth);
            EXPECT_EQ(indented, before + JsonWriter::indented(c.whole, depth)) << "depth " << depth;
        }
    }
}
