#include "platform/json/JsonReader.h"
#include "platform/json/JsonReaderTesting.h"
#include "support/ForcedChunks.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace marbletray {
namespace {

using Json = nlohmann::json;

// Same kinds of values (1 and 1.0, unsigned and signed kept apart), same members in the same order.
template <typename JsonValue>
::testing::AssertionResult sameTree(const JsonValue& actual, const JsonValue& expected)
{
    if (actual.type() != expected.type()) {
        return ::testing::AssertionFailure() << actual.dump() << " is not of the type of " << expected.dump();
    }
    if (actual.is_number_float()) {
        const double a = actual.template get<double>();
        const double e = expected.template get<double>();
        if (std::memcmp(&a, &e, sizeof a) != 0) {
            return ::testing::AssertionFailure() << actual.dump() << " instead of " << expected.dump();
        }
        return ::testing::AssertionSuccess();
    }
    if (actual.is_array() || actual.is_object()) {
        if (actual.size() != expected.size()) {
            return ::testing::AssertionFailure() << actual.dump() << " instead of " << expected.dump();
        }
        auto a = actual.begin();
        for (auto e = expected.begin(); e != expected.end(); ++e, ++a) {
            if (actual.is_object() && a.key() != e.key()) {
                return ::testing::AssertionFailure() << "key " << a.key() << " instead of " << e.key();
            }
            if (auto r = sameTree(*a, *e); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (actual != expected) {
        return ::testing::AssertionFailure() << actual.dump() << " instead of " << expected.dump();
    }
    return ::testing::AssertionSuccess();
}

template <typename JsonValue> void expectReadAsNlohmannReadsIt(const QByteArray& text)
{
    std::optional<JsonValue> expected;
    try {
        expected = JsonValue::parse(text.constBegin(), text.constEnd());
    } catch (const std::exception&) {
        // Syntax errors and numbers out of range alike.
    }
    JsonValue actual;
    QString error;
    const bool read = JsonReader::read(text, actual, error, JsonReader::unlimitedDepth, JsonReader::oneThread);
    const std::string shown =
        "text: " + QByteArray(text.toPercentEncoding(" {}[]:,\"")).left(300).toStdString();
    ASSERT_EQ(read, expected.has_value()) << shown << "\nerror: " << error.toStdString();
    if (read) {
        EXPECT_TRUE(sameTree(actual, *expected)) << shown;
    } else {
        EXPECT_FALSE(error.isEmpty()) << shown;
    }
    // Every array read in pieces where it may be: the same value, or the same error.
    JsonValue inPieces;
    QString piecesError;
    ASSERT_EQ(JsonReader::read(text, inPieces, piecesError, JsonReader::unlimitedDepth, 0), read)
        << shown << "\nerror: " << piecesError.toStdString();
    if (read) {
        EXPECT_TRUE(sameTree(inPieces, actual)) << shown;
    } else {
        EXPECT_EQ(piecesError, error) << shown;
    }
}

std::vector<QByteArray> readerCases()
{
    return {
        // Structure and whitespace
        "{}",
        "[]",
        " \t\r\n{ } \n",
        "{\"a\":1}",
        "{\"a\" : [ 1 , 2 ] }",
        "[[[]],[{}]]",
        "{\"a\":1,}",
        "[1,]",
        "[,1]",
        "{,}",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\" 1}",
        "{1:2}",
        "{\"a\":1 \"b\":2}",
        "[1 2]",
        "",
        " ",
        "{",
        "[",
        "}",
        "]",
        "{}}",
        "[]]",
        "{} x",
        "{}\x0c",
        "\x0b{}",
        QByteArray("{}\0", 3),
        QByteArray("{} \0 x", 6),
        QByteArray("\0{}", 3),
        QByteArray("[\0]", 3),
        "[1]/* comment */",
        "// comment\n[]",
        "[1];",
        // Repeated keys: the last value, at the first place
        "{\"b\":1,\"a\":2,\"b\":3}",
        "{\"a\":{\"x\":1},\"a\":[2]}",
        "{\"$data\":\"AA==\",\"$data\":\"AQ==\"}",
        // Literals
        "[true,false,null]",
        "[tru]",
        "[True]",
        "[nul]",
        "[nulls]",
        "[falsey]",
        "true",
        "null",
        "[t]",
        // Numbers
        "[0,-0,1,-1,10,0.5,-0.5,1e2,1E2,1e+2,1e-2,1.5e300,-1.5E-300]",
        "[01]",
        "[-01]",
        "[00]",
        "[1.]",
        "[.5]",
        "[-]",
        "[+1]",
        "[1e]",
        "[1e+]",
        "[1.e2]",
        "[0x10]",
        "[1_000]",
        "[--1]",
        "[-.5]",
        "[Infinity]",
        "[NaN]",
        "[9223372036854775807,9223372036854775808,-9223372036854775808,-9223372036854775809]",
        "[18446744073709551615,18446744073709551616,123456789012345678901234567890]",
        "[1e308,1.7976931348623157e308,1.7976931348623159e308,1e309,-1e400]",
        "[5e-324,2e-324,1e-400,-1e-400,2.2250738585072011e-308,4.9406564584124654e-324]",
        "[0.1,0.2,0.30000000000000004,3.141592653589793238462643383279]",
        "[123456789012345678,1234567890123456789.5]",
        // Strings and escapes
        "[\"\"]",
        "[\"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"]",
        "[\"\\u0041\\u00e9\\u20AC\\uffff\"]",
        "[\"\\u0000\"]",
        "[\"\\ud83d\\ude00\"]",
        "[\"\\uD83D\\uDE00\"]",
        "[\"\\ud83d\"]",
        "[\"\\ud83dx\"]",
        "[\"\\ud83d\\u0041\"]",
        "[\"\\ude00\"]",
        "[\"\\ud83d\\\"]",
        "[\"\\u12\"]",
        "[\"\\u12g4\"]",
        "[\"\\x41\"]",
        "[\"\\a\"]",
        "[\"\\'\"]",
        "[\"\\\"]",
        "[\"unterminated]",
        "[\"tab\tinside\"]",
        "[\"line\ninside\"]",
        QByteArray("[\"nul\0inside\"]", 14),
        "[\"\x1f\"]",
        "[\"\x7f\"]",
        "['single']",
        // UTF-8
        "[\"h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf \xef\xbf\xbf\"]",
        "[\"\x80\"]",
        "[\"\xc0\xaf\"]",
        "[\"\xc1\xbf\"]",
        "[\"\xc2\"]",
        "[\"\xc2\x7f\"]",
        "[\"\xe0\x80\xaf\"]",
        "[\"\xe0\x9f\xbf\"]",
        "[\"\xe0\xa0\x80\"]",
        "[\"\xed\x9f\xbf\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xed\xbf\xbf\"]",
        "[\"\xee\x80\x80\"]",
        "[\"\xf0\x8f\xbf\xbf\"]",
        "[\"\xf0\x90\x80\x80\"]",
        "[\"\xf4\x90\x80\x80\"]",
        "[\"\xf5\x80\x80\x80\"]",
        "[\"\xff\"]",
        "[\"\xe2\x82\"]",
        "[\"\xf0\x9f\x98\"]",
        "\xc3\xa9",
        "{\"cl\xc3\xa9\":1,\"\xf0\x9f\x98\x80\":2,\"\xee\x80\x80\":3}",
        // Byte order mark
        "\xef\xbb\xbf{}",
        "\xef\xbb\xbf",
        "\xef\xbb{}",
        "\xef{}",
        " \xef\xbb\xbf{}",
        "{}\xef\xbb\xbf",
    };
}

TEST(JsonReaderTest, AcceptsAndBuildsWhatNlohmannDoes)
{
    for (const QByteArray& text : readerCases()) {
        expectReadAsNlohmannReadsIt<Json>(text);
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
    }
}

TEST(JsonReaderTest, AgreesWithNlohmannOnDamagedDocuments)
{
    const QByteArray seed =
        R"({"name": "Caf\u00e9 \"/\" é 😀", "n": [0, -12, 3.5e-2, 18446744073709551615, true,)"
        R"( false, null], "nested": {"a": {"$data": "AP8Q"}, "b": [[], {}], "a": 2},)"
        R"( "esc": "\ud83d\ude00\n\t\\", "big": 1e300})";
    const char interesting[] = "{}[]:,\"\\/-+.0123456789eEtfnu \t\n\x01\x7f\x80\xc3\xa9\xed\xf0\xff\0";
    QRandomGenerator generator(2026);
    for (int round = 0; round < 4000; ++round) {
        QByteArray text = seed;
        const int edits = 1 + static_cast<int>(generator.bounded(3));
        for (int e = 0; e < edits; ++e) {
            const auto at = static_cast<qsizetype>(generator.bounded(static_cast<int>(text.size()) + 1));
            const char c = interesting[generator.bounded(static_cast<int>(sizeof interesting - 1))];
            switch (generator.bounded(4)) {
            case 0:
                text.insert(at, c);
                break;
            case 1:
                if (at < text.size()) {
                    text.remove(at, 1);
                }
                break;
            case 2:
                if (at < text.size()) {
                    text[at] = c;
                }
                break;
            default:
                text.truncate(at);
                break;
            }
        }
        expectReadAsNlohmannReadsIt<Json>(text);
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
        if (::testing::Test::HasFailure()) {
            break; // one damaged document is enough to show
        }
    }
}

// An object of `count` members "k0", "k1"…, each key given again every `repeatEvery` members
// with a new value, so a key's first place and last value are far apart.
QByteArray wideObject(int count, int repeatEvery, const QByteArray& extra = {})
{
    QByteArray text = "{";
    for (int i = 0; i < count; ++i) {
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        if (i % repeatEvery == 0) {
            text += "\"k" + QByteArray::number(i / 2) + "\":\"again " + QByteArray::number(i) + "\",";
        }
    }
    return text + extra + "\"last\":true}";
}

// Objects far larger than records take another path through the reader: the same rules hold
// there, with every member's first place kept and the last value of a repeated key taken.
TEST(JsonReaderTest, LargeObjectsKeepFirstPlacesAndLastValues)
{
    // Keys and strings that hold what the reader's look-ahead must not take for structure.
    const QByteArray tricky = R"("a,}\"{[": "\\", "b\\": "}],{\"", "k5": {"inner": [1, {"x": "y,}"}]},)";
    const std::vector<QByteArray> texts = {
        wideObject(3000, 7),
        wideObject(3000, 7, tricky),
        // A large object inside a large one, and a repeated key whose first value was large.
        "{\"outer\":" + wideObject(2000, 3) + ",\"mid\":" + wideObject(1500, 11, tricky) +
            ",\"outer\":" + wideObject(1200, 5) + "," + wideObject(2500, 13).mid(1),
        // Every member the same key: one member, the last value.
        "{" + QByteArray("\"same\":0,").repeated(3000) + "\"same\":1}",
    };
    for (const QByteArray& text : texts) {
        expectReadAsNlohmannReadsIt<Json>(text);
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
    }

    nlohmann::ordered_json read;
    QString error;
    ASSERT_TRUE(JsonReader::read(texts[0], read, error)) << error.toStdString();
    ASSERT_EQ(read.size(), 3001u);
    EXPECT_EQ(read.begin().key(), "k0");
    EXPECT_EQ(read["k0"], "again 0");
    EXPECT_EQ(read["k7"], "again 14");
    EXPECT_EQ(read["k8"], 8);
    EXPECT_EQ(std::next(read.begin(), 1500).key(), "k1500");
    EXPECT_EQ(std::prev(read.end()).key(), "last");

    // Damage past the point where the reader measures the object ahead is found as before.
    const QByteArray whole = texts[1];
    for (const qsizetype at : {whole.size() - 1, whole.size() - 40, whole.size() / 2}) {
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(whole.left(at));
        QByteArray broken = whole;
        broken[at] = ',';
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(broken);
    }
}

struct IndexTuningCase
{
    const char* name;
    JsonReaderTesting::MemberIndexTuning tuning;
};

void PrintTo(const IndexTuningCase& tuningCase, std::ostream* out)
{
    *out << tuningCase.name;
}

// Keys found to collide in the index of large objects, against its hash with the seed fixed,
// and read with it fixed: the index gives up its slots for a balanced tree, and the reader's
// rules hold there as everywhere. Each tuning switches at other moments: the program's
// allowance after a run of colliding keys, a spent one at the first slot passed over; and
// hashes cut to three bits make distinct keys meet in the tree with equal hashes.
class CollidingKeysTest : public ::testing::TestWithParam<IndexTuningCase>
{
protected:
    void SetUp() override { JsonReaderTesting::setMemberIndexTuning(GetParam().tuning); }
    void TearDown() override { JsonReaderTesting::setMemberIndexTuning(std::nullopt); }

    // `count` keys "c…" whose first probe is slot 0 of every table up to 4,096 slots.
    static std::vector<QByteArray> collidingKeys(int count)
    {
        std::vector<QByteArray> keys;
        for (int i = 0; int(keys.size()) < count; ++i) {
            const QByteArray key = "c" + QByteArray::number(i);
            if ((JsonReaderTesting::memberIndexHash(key.toStdString()) & 0xfff) == 0) {
                keys.push_back(key);
            }
        }
        return keys;
    }
};

// `keys` in order with their position as value, each seventh followed by an earlier key again
// with a new value, then the first and the last key again.
QByteArray objectRepeatingKeys(const std::vector<QByteArray>& keys)
{
    QByteArray text = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        text += "\"" + keys[i] + "\":" + QByteArray::number(qulonglong(i)) + ",";
        if (i % 7 == 6) {
            text += "\"" + keys[i / 2] + "\":\"again " + QByteArray::number(qulonglong(i)) + "\",";
        }
    }
    return text + "\"" + keys.front() + "\":\"first again\",\"" + keys.back() + "\":[\"last again\"]}";
}

TEST_P(CollidingKeysTest, KeepTheFirstPlacesAndTheLastValuesAsNlohmann)
{
    const std::vector<QByteArray> colliding = collidingKeys(400);
    std::vector<QByteArray> ordinary;
    for (int i = 0; i < 2000; ++i) {
        ordinary.push_back("k" + QByteArray::number(i));
    }
    std::vector<QByteArray> mixed(ordinary.begin(), ordinary.end());
    mixed.insert(mixed.end(), colliding.begin(), colliding.end());
    mixed.insert(mixed.end(), ordinary.begin(), ordinary.begin() + 20);
    const std::vector<QByteArray> texts = {
        objectRepeatingKeys(colliding),
        // Past the measure of the members ahead, which sizes the slots for them all at once.
        objectRepeatingKeys(mixed),
        // An object's index serves the next object once it closes: one that switched, then
        // one of ordinary keys, then one that switches again.
        "{\"a\":" + objectRepeatingKeys(colliding) + ",\"b\":" + objectRepeatingKeys(ordinary) + ",\"c\":" + objectRepeatingKeys(colliding) +
            "," + objectRepeatingKeys(mixed).mid(1),
    };
    for (const QByteArray& text : texts) {
        const size_t switched = JsonReaderTesting::orderedIndexCount();
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
        EXPECT_GT(JsonReaderTesting::orderedIndexCount(), switched)
            << "no index switched to its ordered form";
        expectReadAsNlohmannReadsIt<Json>(text);
    }

    nlohmann::ordered_json read;
    QString error;
    ASSERT_TRUE(JsonReader::read(texts[0], read, error)) << error.toStdString();
    ASSERT_EQ(read.size(), colliding.size());
    EXPECT_EQ(read.begin().key(), colliding.front().toStdString());
    EXPECT_EQ(read[colliding.front().toStdString()], "first again");
    EXPECT_EQ(read[colliding[3].toStdString()], "again 6");
    EXPECT_EQ(read[colliding[151].toStdString()], 151);
    EXPECT_EQ(std::prev(read.end()).key(), colliding.back().toStdString());
    EXPECT_EQ(std::prev(read.end()).value(), nlohmann::ordered_json::array({"last again"}));
}

// The large objects of the reader's other tests, under each tuning.
TEST_P(CollidingKeysTest, LargeObjectsReadAsNlohmannReadsThem)
{
    const QByteArray tricky = R"("a,}\"{[": "\\", "b\\": "}],{\"", "k5": {"inner": [1, {"x": "y,}"}]},)";
    for (const QByteArray& text :
         {wideObject(3000, 7), wideObject(3000, 7, tricky), wideObject(40, 3),
          "{\"outer\":" + wideObject(2000, 3) + ",\"mid\":" + wideObject(1500, 11, tricky) +
              ",\"outer\":" + wideObject(1200, 5) + "," + wideObject(2500, 13).mid(1)}) {
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, CollidingKeysTest,
    ::testing::Values(IndexTuningCase{"ProgramsAllowance", {.fixedSeed = true}},
                      IndexTuningCase{"AllowanceSpent",
                                      {.fixedSeed = true, .probeSlack = 0, .probesPerLookUp = 0}},
                      IndexTuningCase{"FewHashes", {.fixedSeed = true, .hashMask = 0x7}}),
    [](const auto& info) { return std::string(info.param.name); });

// A links list of a few thousand records: the reader takes its elements in pieces on several
// threads, and what it builds or refuses is what one pass builds or refuses.
TEST(JsonReaderTest, ALargeListReadInPiecesIsReadAsInOnePass)
{
    // Strings that hold what the search for elements must not take for structure.
    const QByteArray records[] = {
        R"({"name": "a,b]}", "url": "https://example.org/?q=[1,2]", "children": [{"x": 1}, [2, 3]]})",
        R"({"name": "quote \" bracket ] brace }", "n": -1.5e3, "ok": true})",
        R"({"name": "ends in a backslash \\", "after": ",]"})",
        R"({"name": "\\\" three then a quote", "$data": "AAEC\/w==", "none": null})",
        R"(["a", "b\\", "]", {"}": "{"}])",
        R"(12345678901234567890)",
        // Past the first bytes of a long string, and indentation as an export has it.
        R"({"long": "forty bytes of text before the quote ->\" ], \\\" {,",
                    "deep": [
                                1,
                                "        "
                    ]})",
    };
    // Ends with the number.
    constexpr int count = 12004;
    static_assert((count - 1) % std::size(records) == 5);
    QByteArray list = "[\n";
    for (int i = 0; i < count; ++i) {
        list += (i > 0 ? ",\n  " : "  ") + records[i % std::size(records)];
    }
    list += "\n]";
    const QByteArray document = R"({"version": 3, "other": [1, 2], "links": )" + list + R"(, "tail": []})";
    ASSERT_GT(list.size(), JsonReader::parallelArrayBytes);

    // Damage at the start, the middle and the end of the list, and a depth it may not have.
    std::vector<std::pair<QByteArray, int>> cases;
    for (const QByteArray& text : {list, document}) {
        cases.emplace_back(text, JsonReader::unlimitedDepth);
        cases.emplace_back(text, 3);
        cases.emplace_back(text, 4);
        for (const qsizetype at : {qsizetype{40}, text.size() / 2, text.size() - 30}) {
            cases.emplace_back(text.left(at), JsonReader::unlimitedDepth);
            for (const QByteArray& damage : {QByteArray(","), QByteArray("]"), QByteArray("}"), QByteArray("\""),
                                             QByteArray("\\"), QByteArray("\x01"), QByteArray("\0", 1),
                                             QByteArray("[[[["), QByteArray(",]")}) {
                QByteArray broken = text;
                cases.emplace_back(broken.insert(at, damage), JsonReader::unlimitedDepth);
            }
        }
    }
    for (const auto& [text, maxDepth] : cases) {
        nlohmann::ordered_json onePass;
        QString onePassError;
        const bool read = JsonReader::read(text, onePass, onePassError, maxDepth, JsonReader::oneThread);
        nlohmann::ordered_json inPieces;
        QString piecesError;
        ASSERT_EQ(JsonReader::read(text, inPieces, piecesError, maxDepth), read) << piecesError.toStdString();
        if (read) {
            ASSERT_TRUE(sameTree(inPieces, onePass));
        } else {
            ASSERT_EQ(piecesError, onePassError);
        }
    }
    // Read in as many pieces as every number of threads makes, and in pieces of a few
    // elements each (a short array is read in pieces too, once it is long enough for that).
    for (size_t c = 0; c < cases.size(); c += 17) {
        const auto& [text, maxDepth] = cases[c];
        nlohmann::ordered_json onePass;
        QString onePassError;
        const bool read = JsonReader::read(text, onePass, onePassError, maxDepth, JsonReader::oneThread);
        for (const int chunks : test::chunkCounts) {
            SCOPED_TRACE(std::to_string(chunks) + " chunks");
            test::ForcedChunks forced(chunks);
            for (const qsizetype parallelFrom : {JsonReader::parallelArrayBytes, qsizetype{4096}}) {
                nlohmann::ordered_json inPieces;
                QString piecesError;
                ASSERT_EQ(JsonReader::read(text, inPieces, piecesError, maxDepth, parallelFrom), read)
                    << "case " << c << ": " << piecesError.toStdString();
                if (read) {
                    ASSERT_TRUE(sameTree(inPieces, onePass)) << "case " << c;
                } else {
                    ASSERT_EQ(piecesError, onePassError) << "case " << c;
                }
            }
        }
    }
    // The whole list read, in order.
    nlohmann::ordered_json read;
    QString error;
    ASSERT_TRUE(JsonReader::read(document, read, error)) << error.toStdString();
    ASSERT_EQ(read["links"].size(), size_t(count));
    EXPECT_EQ(read["links"][1]["name"], "quote \" bracket ] brace }");
    EXPECT_EQ(read["links"][count - 1], 12345678901234567890u);
    EXPECT_EQ(std::prev(read.end()).key(), "tail");
}

TEST(JsonReaderTest, ReportsWhereTheTextIsBroken)
{
    Json doc;
    QString error;
    EXPECT_FALSE(JsonReader::read(QByteArrayView("{\n  \"a\": tru\n}"), doc, error));
    EXPECT_TRUE(error.contains(QLatin1String("line 2"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("column 8"))) << error.toStdString();
}

TEST(JsonReaderTest, RefusesNestingDeeperThanAskedWhileItReads)
{
    const auto nested = [](int depth, const QByteArray& inner) {
        return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
    };
    Json doc;
    QString error;
    // Brackets inside strings are text; empty containers count as a level.
    EXPECT_TRUE(JsonReader::read(nested(3, "\"[[[{\""), doc, error, 3)) << error.toStdString();
    EXPECT_TRUE(JsonReader::read(nested(2, "{}"), doc, error, 3)) << error.toStdString();
    EXPECT_FALSE(JsonReader::read(nested(3, "{}"), doc, error, 3));
    EXPECT_TRUE(error.contains(QLatin1String("nested deeper than 3"))) << error.toStdString();
    // Refused before the text is read to its end: the rest is not even JSON.
    EXPECT_FALSE(JsonReader::read(QByteArray(4, '[') + "\xff", doc, error, 3));
    EXPECT_TRUE(error.contains(QLatin1String("nested"))) << error.toStdString();
    EXPECT_TRUE(JsonReader::read(nested(100000, ""), doc, error)) << error.toStdString();
}

} // namespace
} // namespace marbletray
