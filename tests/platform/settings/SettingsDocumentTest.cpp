/*
 * Checks the settings writer against a second, simpler encoder: each map in the case table is
 * written by SettingsDocument and by an nlohmann tree, and both must give the same bytes. The
 * written text is then read back and written again, which must reproduce it. The later tests hand
 * literal JSON to the reader and look at what it keeps, what it reports as left out and under
 * which path, and what becomes of the target map when parsing fails. Since the expected bytes come
 * from treeValue and treeSerialize, a change of the file format has to be made there and in the
 * writer together.
 */
#include "platform/settings/SettingsDocument.h"

#include "support/Dates.h"
#include "support/StoredValues.h"

#include <QDateTime>
#include <QPoint>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace marbletray {
namespace {

using Json = nlohmann::json;
using test::sameStored;

using test::utc;

// The document as nlohmann's dump writes it from a tree of the same values: the writer must
// produce these bytes without building the tree.
bool treeValue(const QVariant& value, Json& out)
{
    // Dispatch is on the exact type id, without trying conversions: a type not listed here returns
    // false and its member is dropped by the container that holds it. QPoint ends up there, and so
    // would an unsigned 64-bit integer, which may not fit the signed form used below.
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        out = static_cast<std::int64_t>(value.toLongLong());
        return true;
    case QMetaType::Double:
        // JSON has no NaN or infinity, and nlohmann would dump them as null. Returning false
        // leaves the member out instead.
        if (!std::isfinite(value.toDouble())) {
            return false;
        }
        // Stored as a double even when the value is whole, so 1.0 is dumped as 1.0 and stays
        // distinct from the integer 1.
        out = value.toDouble();
        return true;
    case QMetaType::QString:
        out = value.toString().toStdString();
        return true;
    case QMetaType::QByteArray:
        // JSON has no byte type, so bytes become an object with the single member $data. The one
        // byte 0xff, for example, gives {"$data": "/w=="}.
        out = Json::object();
        out["$data"] = value.toByteArray().toBase64().toStdString();
        return true;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid()) {
            return false;
        }
        out = Json::object();
        // Converting to UTC first makes the text end in Z and independent of the time zone the
        // value was held in. The milliseconds are written even when they are zero.
        out["$date"] = value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString();
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        out = Json::array();
        // toList also turns a QStringList into a list of string variants, so both types share this
        // branch. An item without a written form leaves no gap: infinity, 1, an invalid date and a
        // QPoint come out as [1].
        for (const QVariant& item : value.toList()) {
            Json j;
            if (treeValue(item, j)) {
                out.push_back(std::move(j));
            }
        }
        return true;
    case QMetaType::QVariantMap: {
        out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            Json j;
            if (treeValue(it.value(), j)) {
                // The Json object sorts its keys by their UTF-8 bytes, whatever order the QMap is
                // walked in. U+1F600 starts with the UTF-16 unit D83D and so precedes U+E000 in
                // the map, but its UTF-8 form starts with F0 against EE and comes after it in the
                // file. Assigning through operator[] lets a later key with the same UTF-8 form
                // replace the earlier value.
                out[it.key().toStdString()] = std::move(j);
            }
        }
        // True even if every member was dropped: the emptied map is still written, as {}.
        return true;
    }
    default:
        return false;
    }
}

QByteArray treeSerialize(const QVariantMap& values)
{
    Json doc;
    // The result can be ignored because the outermost value is a map, for which treeValue returns
    // true.
    treeValue(QVariant(values), doc);
    // These arguments are part of the format: two spaces of indent, non-ASCII text kept as UTF-8
    // rather than escaped, and a final newline. The replace handler keeps dump from throwing on
    // invalid UTF-8.
    return QByteArray::fromStdString(doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

struct DocumentCase
{
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there, such as letters and digits.
    const char* name;
    QVariantMap values;
};

std::vector<DocumentCase> documentCases()
{
    // Holds all 32 control characters, U+0000 included, followed by the characters next to the
    // escaping rules: DEL, quote, backslash, slash, text of two and four UTF-8 bytes, and U+FFFF.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls.append(QChar(c));
    }
    controls.append(QStringLiteral("\x7f \"quoted\" back\\slash /slash/ héllo 😀 \uffff end"));
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    QByteArray allBytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        allBytes.append(static_cast<char>(b));
    }
    // One byte more than 1 MiB: 1048577 is 3 × 349525 + 2, so its Base64 form ends in a single
    // padding character. The loop below fills every byte, and the fixed seed makes the content the
    // same on each run.
    QByteArray big(1024 * 1024 + 1, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : big) {
        c = static_cast<char>(generator.generate());
    }
    const QDateTime invalidDate;
    // In bytesOfEveryPadding, b1 to b3 encode to "/w==", "+/8=" and "ABCD", that is two, one and
    // no padding characters. The explicit lengths matter for b3, whose first byte is zero and
    // would otherwise end the array at once.
    return {
        {"empty", {}},
        {"scalars",
         {{QStringLiteral("bool"), true},
          {QStringLiteral("false"), false},
          {QStringLiteral("int"), 42},
          {QStringLiteral("uint"), 7u},
          {QStringLiteral("zero"), qint64(0)},
          {QStringLiteral("negative"), qint64(-1)},
          {QStringLiteral("min"), std::numeric_limits<qint64>::min()},
          {QStringLiteral("max"), std::numeric_limits<qint64>::max()}}},
        {"doubles",
         {{QStringLiteral("one"), 1.0},
          {QStringLiteral("tenth"), 0.1},
          {QStringLiteral("huge"), 1e300},
          {QStringLiteral("tiny"), 1e-9},
          {QStringLiteral("denormal"), 5e-324},
          {QStringLiteral("negativeZero"), -0.0},
          {QStringLiteral("long"), 123456789012345680.0},
          {QStringLiteral("third"), 1.0 / 3.0},
          {QStringLiteral("maxDouble"), std::numeric_limits<double>::max()}}},
        {"strings",
         {{QStringLiteral("controls"), controls},
          {QStringLiteral("empty"), QString()},
          {QStringLiteral("loneSurrogate"), QStringLiteral("a") + loneHigh + QStringLiteral("b")}}},
        {"bytesOfEveryPadding",
         {{QStringLiteral("b0"), QByteArray()},
          {QStringLiteral("b1"), QByteArray("\xff", 1)},
          {QStringLiteral("b2"), QByteArray("\xfb\xff", 2)},
          {QStringLiteral("b3"), QByteArray("\x00\x10\x83", 3)},
          {QStringLiteral("b4"), QByteArray("abcd")},
          {QStringLiteral("b5"), QByteArray("abcde")},
          {QStringLiteral("all"), allBytes},
          {QStringLiteral("big"), big}}},
        {"dates",
         {{QStringLiteral("ms"), utc(250)},
          {QStringLiteral("whole"), utc(0)},
          {QStringLiteral("early"), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)}}},
        {"nested",
         {{QStringLiteral("list"),
           QVariantList{1, 2.0, QStringLiteral("x"), allBytes.left(10), utc(1), QVariantList{}, QVariantMap{},
                        QVariantMap{{QStringLiteral("k"), QVariantList{true, QVariantList{QVariantList{}}}}},
                        QStringList{QStringLiteral("s")}}},
          {QStringLiteral("dict"),
           QVariantMap{{QStringLiteral("inner"),
                        QVariantMap{{QStringLiteral("when"), utc(999)}, {QStringLiteral("n"), -3}}},
                       {QStringLiteral("bytes"), QByteArray("z")}}}}},
        // Values without a written form are left out at every level.
        {"leftOut",
         {{QStringLiteral("nan"), std::nan("")},
          {QStringLiteral("point"), QPoint(1, 2)},
          {QStringLiteral("list"), QVariantList{std::numeric_limits<double>::infinity(), 1,
                                                QVariant::fromValue(invalidDate), QPoint()}},
          {QStringLiteral("onlyLeftOut"), QVariantList{std::nan("")}},
          {QStringLiteral("dict"), QVariantMap{{QStringLiteral("a"), QPoint()}, {QStringLiteral("b"), 2}}},
          {QStringLiteral("emptied"), QVariantMap{{QStringLiteral("a"), QVariant::fromValue(invalidDate)}}}}},
        // UTF-16 order (QMap) and UTF-8 order (the file) differ past the surrogates; keys whose
        // UTF-8 forms are the same keep the last value.
        {"keyOrder",
         {{QStringLiteral("b"), 1},
          {QStringLiteral("a"), 2},
          {QStringLiteral("C"), 3},
          {QString(), 4},
          {QStringLiteral("é"), 5},
          {QStringLiteral("😀"), 6},
          {QStringLiteral("\ue000"), 7},
          {QStringLiteral("\x01"), 8},
          {QStringLiteral("?"), 9},
          {loneHigh, 10},
          {loneLow, 11},
          {QStringLiteral("quote\"key"), 12}}},
        // A U+FEFF is text wherever it stands, at the start of a key or a string too.
        {"byteOrderMarks",
         {{QStringLiteral("\ufeffkey"), QStringLiteral("\ufeffvalue")},
          {QStringLiteral("mid\ufeffkey"), QStringLiteral("mid\ufeffvalue")},
          {QStringLiteral("key\ufeff"), QStringLiteral("value\ufeff")},
          {QStringLiteral("\ufeff"), QStringLiteral("\ufeff\ufeff")},
          {QStringLiteral("list"), QVariantList{QStringLiteral("\ufeffa"), QStringLiteral("\ufeff")}},
          {QStringLiteral("dict"), QVariantMap{{QStringLiteral("\ufeffinner"), QStringLiteral("\ufeffx")}}}}},
    };
}

class SettingsDocumentWriterTest : public ::testing::TestWithParam<DocumentCase>
{};

TEST_P(SettingsDocumentWriterTest, WriterMatchesTheTreeDumpByteForByte)
{
    const QVariantMap& values = GetParam().values;
    const QByteArray written = SettingsDocument::serialize(values);
    const QByteArray expected = treeSerialize(values);
    ASSERT_EQ(written.size(), expected.size());
    // Compared inside EXPECT_TRUE, with only the first 2000 bytes printed, because EXPECT_EQ would
    // print both texts in full and the "big" case is over a megabyte.
    EXPECT_TRUE(written == expected) << written.left(2000).toStdString();
    // The same text whatever length was expected of it.
    for (const qsizetype expectedBytes : {qsizetype(1), written.size() / 2, written.size(), written.size() * 2}) {
        // The second argument may only affect how the output is built, not what it holds. The
        // empty document is 3 bytes, "{}" and a newline, so it is tried with 1, 1, 3 and 6.
        EXPECT_EQ(SettingsDocument::serialize(values, expectedBytes), written) << expectedBytes;
    }

    // And the reader takes back what was written.
    QVariantMap back;
    QString error;
    EXPECT_TRUE(SettingsDocument::deserialize(written, back, error)) << error.toStdString();
    // The texts are compared rather than the maps, because back may rightly differ from values:
    // members without a written form are gone, and keys with the same UTF-8 form have merged.
    EXPECT_EQ(SettingsDocument::serialize(back), written);
}

INSTANTIATE_TEST_SUITE_P(Documents, SettingsDocumentWriterTest, ::testing::ValuesIn(documentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsDocumentTest, DamagedTextLeavesValuesAlone)
{
    QVariantMap values{{QStringLiteral("keep"), true}};
    QString error;
    // The text breaks off after the colon. The call must return false, fill in the error and leave
    // the map exactly usable as before, so "keep" is still there.
    EXPECT_FALSE(SettingsDocument::deserialize("{\"a\": ", values, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(values.contains(QStringLiteral("keep")));

    const QVariantMap written{{QStringLiteral("x"), qint64(1)}, {QStringLiteral("y"), QByteArray("z")}};
    // On success the map is replaced, not merged into: "keep" is still in it before the call and
    // must be gone after it.
    EXPECT_TRUE(SettingsDocument::deserialize(SettingsDocument::serialize(written), values, error));
    EXPECT_TRUE(sameStored(QVariant(values), QVariant(written)));
}

TEST(SettingsDocumentTest, UnreadableMembersAreNamedByTheirPath)
{
    QVariantMap values;
    QString error;
    std::vector<SettingsDocument::LeftOut> leftOut;
    // Three kinds of loss in one text: bytes that are not Base64, a null inside a list, and a null
    // member.
    ASSERT_TRUE(SettingsDocument::deserialize(
        R"({"a": {"$data": "%%"}, "d": {"x": {"y": [null], "z": 1}}, "n": null})", values, error, &leftOut));
    EXPECT_TRUE(sameStored(
        QVariant(values),
        QVariant(QVariantMap{
            {QStringLiteral("d"),
             QVariantMap{{QStringLiteral("x"), QVariantMap{{QStringLiteral("z"), qint64(1)}}}}}})));
    // The list loses its whole member, reported by the path d/x/y without an item index, while its
    // neighbour "z" survives. The null member "n" disappears without a report, which is why there
    // are two entries and not three.
    ASSERT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(leftOut[0].key, QStringLiteral("a"));
    EXPECT_TRUE(leftOut[0].reason.contains(QStringLiteral("Base64"))) << leftOut[0].reason.toStdString();
    EXPECT_EQ(leftOut[1].key, QStringLiteral("d/x/y"));
}

TEST(SettingsDocumentTest, WhatIsLeftOfADictionaryNeverTakesTheFormOfBytesOrADate)
{
    // Found by fuzzing: without "x", these read back as a date or bytes that do not decode.
    for (const char* special : {"$date", "$data"}) {
        SCOPED_TRACE(special);
        // The null makes "x" unreadable. Dropping just "x" would leave an object whose single
        // member is $date or $data, and its text is neither a valid time, with hour 90, nor
        // Base64. So the whole of "k" has to go.
        const QByteArray text =
            QByteArray("{\"k\": {\"") + special + "\": \"2026-12-13T90:30:00Z\", \"x\": [null]}, \"n\": 1}";
        QVariantMap values;
        QString error;
        std::vector<SettingsDocument::LeftOut> leftOut;
        ASSERT_TRUE(SettingsDocument::deserialize(text, values, error, &leftOut));
        EXPECT_TRUE(sameStored(QVariant(values), QVariant(QVariantMap{{QStringLiteral("n"), qint64(1)}})));
        ASSERT_EQ(leftOut.size(), 2u);
        EXPECT_EQ(leftOut[1].key, QStringLiteral("k"));

        // What is read is written and read back whole.
        QVariantMap back;
        ASSERT_TRUE(
            SettingsDocument::deserialize(SettingsDocument::serialize(values), back, error, &leftOut));
        // The list still held two entries from the first read, so being empty here also shows that
        // deserialize clears it.
        EXPECT_TRUE(leftOut.empty());
    }
}

} // namespace
} // namespace marbletray
