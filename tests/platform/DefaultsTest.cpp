/*
 * Tests the settings store from setValue through the JSON file and back, and its own JSON writer
 * and reader against nlohmann's. Most tests change a Defaults object, let a flush, the event loop
 * or its destructor write the file, and then look at the raw text or at a second object that reads
 * it. Values are converted to a small set of stored types on the way in, so they are compared by
 * type as well as by value. Other tests cover failed writes, unreadable files, which are set aside
 * and not overwritten, and where the file is placed.
 */
#include "platform/Defaults.h"

#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace marbletray {
namespace {

using Json = nlohmann::json;
using test::FakeClock;
using test::LogCapture;
using test::TempEnvironment;

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about the difference ask for its existence separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Creates the folder first, since a test may write the file before any Defaults object has done
// so. A failed assertion leaves only this function, and the test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Text that is missing, empty or broken makes parse throw, which the test framework reports as a
// failure of the calling test.
Json parseFile(const QString& path)
{
    const QByteArray bytes = readAll(path);
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

// Same type and same value, all the way down (QVariant's == calls 1 and 1.0 equal).
::testing::AssertionResult sameStored(const QVariant& actual, const QVariant& expected)
{
    // Types come first because the default case below uses QVariant's own comparison. From here on
    // both sides have the type that the switch looks at.
    if (actual.typeId() != expected.typeId()) {
        return ::testing::AssertionFailure()
               << "type " << actual.metaType().name() << " instead of " << expected.metaType().name();
    }
    switch (expected.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size()) {
            return ::testing::AssertionFailure() << "list of " << a.size() << " instead of " << e.size();
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Each level adds its place to the message on the way out, so the position reads from
            // the inside outwards: a wrong first element in the list under k ends with "at [0] at
            // .k".
            if (auto r = sameStored(a.at(i), e.at(i)); !r) {
                return r << " at [" << i << "]";
            }
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // QVariantMap keeps its keys sorted, so equal key lists mean equal sets of keys, and each
        // lookup below finds its entry.
        if (a.keys() != e.keys()) {
            return ::testing::AssertionFailure() << "keys " << a.keys().join(u',').toStdString();
        }
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto r = sameStored(a.value(it.key()), it.value()); !r) {
                return r << " at ." << it.key().toStdString();
            }
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QDateTime:
        // Equal instants are not enough: stored dates also have to be in UTC, which QDateTime's ==
        // would not notice.
        if (actual.toDateTime() != expected.toDateTime() || actual.toDateTime().timeSpec() != Qt::UTC) {
            return ::testing::AssertionFailure()
                   << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString() << " instead of "
                   << expected.toDateTime().toString(Qt::ISODateWithMs).toStdString();
        }
        return ::testing::AssertionSuccess();
    default:
        if (actual != expected) {
            return ::testing::AssertionFailure()
                   << actual.toString().toStdString() << " instead of " << expected.toString().toStdString();
        }
        return ::testing::AssertionSuccess();
    }
}

// All test dates share this second and differ only in their milliseconds, so a writer that dropped
// those would be found out.
QDateTime utc(int ms)
{
    return QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0, ms), Qt::UTC);
}

class DefaultsTest : public ::testing::Test
{
protected:
    // The tests of the default path and of the shared instance expect the same place, so a plain
    // Defaults(path()) and the shared instance use one file.
    QString path() const { return m_env.configHome() + QStringLiteral("/marbletray/defaults.json"); }

    TempEnvironment m_env;
};

// ---- Round trip and file forms ----

struct FormCase
{
    // Becomes part of the test's name, so it may contain only letters, digits and underscores.
    const char* name;
    QVariant written;
    QVariant stored;  // what reads answer, in memory and after a reload
    const char* json; // the member as it appears in the file
};

std::vector<FormCase> formCases()
{
    // The length is given because the first byte is zero, at which a plain literal would end. The
    // text holds 3 + 9 = 12 bytes.
    const QByteArray bytes("\x00\xff\x10 binary/+", 12);
    // Integers of every width are stored as qint64, string lists as variant lists and dates in
    // UTC, so 11:30 at two hours ahead becomes 09:30. The value -9007199254740993 is one step
    // beyond what a double holds exactly and would end in 992 if it passed through one.
    return {
        {"boolTrue", true, true, "true"},
        {"boolFalse", false, false, "false"},
        {"int", 42, qint64(42), "42"},
        {"uint", 7u, qint64(7), "7"},
        {"longlongBeyondDouble", qlonglong(-9007199254740993LL), qint64(-9007199254740993LL),
         "-9007199254740993"},
        {"ulonglong", qulonglong(5), qint64(5), "5"},
        {"integralDouble", 1.0, 1.0, "1.0"},
        {"fractionDouble", 0.1, 0.1, "0.1"},
        {"hugeDouble", 1e300, 1e300, "1e300"},
        {"negativeDouble", -2.5, -2.5, "-2.5"},
        {"string", QStringLiteral("héllo \"/\n\t😀"), QStringLiteral("héllo \"/\n\t😀"),
         "\"héllo \\\"/\\n\\t😀\""},
        {"emptyString", QString(), QString(), "\"\""},
        {"bytes", bytes, bytes, "{\"$data\": \"AP8QIGJpbmFyeS8r\"}"},
        {"emptyBytes", QByteArray(), QByteArray(), "{\"$data\": \"\"}"},
        {"date", utc(250), utc(250), "{\"$date\": \"2026-12-13T09:30:00.250Z\"}"},
        {"dateWithOffset", QDateTime(QDate(2026, 12, 13), QTime(11, 30), Qt::OffsetFromUTC, 2 * 3600), utc(0),
         "{\"$date\": \"2026-12-13T09:30:00.000Z\"}"},
        {"stringList", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}, "[\"a\", \"b\"]"},
        {"emptyArray", QVariantList(), QVariantList(), "[]"},
        {"emptyDict", QVariantMap(), QVariantMap(), "{}"},
        {"nestedArray",
         QVariantList{1, 2.0, QStringLiteral("x"), bytes, utc(1),
                      QVariantMap{{QStringLiteral("k"), QVariantList{true, QVariantList{}}}}},
         QVariantList{qint64(1), 2.0, QStringLiteral("x"), bytes, utc(1),
                      QVariantMap{{QStringLiteral("k"), QVariantList{true, QVariantList{}}}}},
         "[1, 2.0, \"x\", {\"$data\": \"AP8QIGJpbmFyeS8r\"}, {\"$date\": \"2026-12-13T09:30:00.001Z\"},"
         " {\"k\": [true, []]}]"},
        {"nestedDict",
         QVariantMap{{QStringLiteral("b"), bytes},
                     {QStringLiteral("d"), QVariantMap{{QStringLiteral("when"), utc(999)}}},
                     {QStringLiteral("n"), 3}},
         QVariantMap{{QStringLiteral("b"), bytes},
                     {QStringLiteral("d"), QVariantMap{{QStringLiteral("when"), utc(999)}}},
                     {QStringLiteral("n"), qint64(3)}},
         "{\"b\": {\"$data\": \"AP8QIGJpbmFyeS8r\"}, \"d\": {\"when\": {\"$date\": "
         "\"2026-12-13T09:30:00.999Z\"}}, \"n\": 3}"},
        // Objects that only look like the special forms stay dictionaries.
        {"dataKeyWithNumber", QVariantMap{{QStringLiteral("$data"), 5}},
         QVariantMap{{QStringLiteral("$data"), qint64(5)}}, "{\"$data\": 5}"},
        {"dateKeyWithSibling",
         QVariantMap{{QStringLiteral("$date"), QStringLiteral("x")}, {QStringLiteral("y"), true}},
         QVariantMap{{QStringLiteral("$date"), QStringLiteral("x")}, {QStringLiteral("y"), true}},
         "{\"$date\": \"x\", \"y\": true}"},
    };
}

class DefaultsFormTest : public DefaultsTest, public ::testing::WithParamInterface<FormCase>
{};

TEST_P(DefaultsFormTest, SurvivesTheFileInItsDocumentedForm)
{
    const FormCase& c = GetParam();
    const QString key = QStringLiteral("key");
    {
        // The block ends the first object before the file is read again, so nothing held in memory
        // can help the second one.
        Defaults defaults(path());
        defaults.setValue(key, c.written);
        // The conversion happens in setValue, so a program sees the same type before and after a
        // restart.
        EXPECT_TRUE(sameStored(defaults.value(key), c.stored)) << "in memory";
        ASSERT_TRUE(defaults.flush());
        EXPECT_FALSE(defaults.hasPendingWrite());
    }

    const Json file = parseFile(path());
    ASSERT_TRUE(file.is_object());
    ASSERT_TRUE(file.contains("key"));
    // dump() keeps 1 and 1.0 apart, which == on parsed values does not.
    EXPECT_EQ(file.at("key").dump(), Json::parse(c.json).dump());

    // Has only the file to go by, which makes this the real check of the written form.
    Defaults reread(path());
    EXPECT_TRUE(sameStored(reread.value(key), c.stored)) << "after reload";
}

INSTANTIATE_TEST_SUITE_P(Forms, DefaultsFormTest, ::testing::ValuesIn(formCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsTest, IntegralDoubleIsWrittenWithAFraction)
{
    {
        // There is no flush here: leaving the block writes the file.
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("scale"), 2.0);
        defaults.setValue(QStringLiteral("count"), 2);
    }
    const QByteArray text = readAll(path());
    EXPECT_TRUE(text.contains("\"scale\": 2.0")) << text.toStdString();
    // The comma proves that the number ends after the 2. It is there because "count" sorts before
    // "scale" and so is not the last member.
    EXPECT_TRUE(text.contains("\"count\": 2,")) << text.toStdString();

    Defaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("scale")).typeId(), QMetaType::Double);
    // A double is not given out as an integer even when it is whole. Without the written fraction
    // it would come back as an integer and change its type on each restart.
    EXPECT_EQ(reread.intValue(QStringLiteral("scale")), std::nullopt);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("scale")), 2.0);
}

TEST_F(DefaultsTest, LargeByteValuesSurvive)
{
    // Several megabytes, as a saved link tree can be; a length that needs Base64 padding.
    QByteArray big(3 * 1024 * 1024 + 2, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(generator.generate());
    }
    // The two parts leave remainders of 1 and 2 when divided by 3, so both lengths of Base64
    // padding also occur inside a list and a map.
    const QVariantList nested{big.left(100'000), QVariantMap{{QStringLiteral("tree"), big.right(70'001)}}};
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("SavedLinks"), big);
        defaults.setValue(QStringLiteral("nested"), nested);
        ASSERT_TRUE(defaults.flush());
    }
    const Json file = parseFile(path());
    // Compares with Qt's own encoder, so an error that the store's writer and reader had in common
    // would still show.
    EXPECT_EQ(file.at("SavedLinks").at("$data").get<std::string>(), big.toBase64().toStdString());

    Defaults reread(path());
    EXPECT_EQ(reread.dataValue(QStringLiteral("SavedLinks")), big);
    EXPECT_TRUE(sameStored(reread.value(QStringLiteral("nested")), nested));
}

TEST_F(DefaultsTest, FileKeysAreSortedAndOneMemberPerKey)
{
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("b"), 1);
        defaults.setValue(QStringLiteral("a"), 2);
        defaults.setValue(QStringLiteral("C"), 3);
        defaults.setValue(QStringLiteral("a"), 4);
    }
    const QByteArray text = readAll(path());
    const qsizetype c = text.indexOf("\"C\"");
    const qsizetype a = text.indexOf("\"a\"");
    const qsizetype b = text.indexOf("\"b\"");
    // Keys are ordered by their bytes, which puts the capital C before a and b although it was set
    // third. Asking for c >= 0 is enough, because the other two positions have to be greater
    // still.
    EXPECT_TRUE(c >= 0 && c < a && a < b) << text.toStdString();
    EXPECT_EQ(text.count("\"a\""), 1);
    // The second value set for "a" has replaced the first.
    EXPECT_EQ(parseFile(path())["a"], 4);
}

TEST_F(DefaultsTest, RemovedKeysLeaveTheFile)
{
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("gone"), true);
        defaults.setValue(QStringLiteral("kept"), true);
        ASSERT_TRUE(defaults.flush());
        // The flush before this put the key into the file, so its absence later proves that
        // removals are written and not only applied in memory.
        defaults.remove(QStringLiteral("gone"));
        EXPECT_FALSE(defaults.contains(QStringLiteral("gone")));
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    const Json file = parseFile(path());
    EXPECT_FALSE(file.contains("gone"));
    EXPECT_TRUE(file.contains("kept"));
}

TEST_F(DefaultsTest, FileIsPrivateToTheUser)
{
    writeAll(path(), "{}");
    // Gives the existing file wider permissions, to show that a write does not carry them over to
    // the new contents.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), 1);
    ASSERT_TRUE(defaults.flush());
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the bits for the kind of file and keeps the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DefaultsTest, HandWrittenFilesAreReadLeniently)
{
    writeAll(path(), R"({
        "unset": null,
        "big": 18446744073709551615,
        "offset": {"$date": "2026-12-13T10:30:00.5+01:00"},
        "escaped": "a\/b",
        "list": [1, -1, 1.5e2]
    })");
    // The file holds forms that the writer never produces: a null member, an offset other than Z,
    // an escaped slash, and a number with an exponent.
    Defaults defaults(path());
    EXPECT_TRUE(defaults.isPersistent());
    // A null member counts as absent, so a user can unset a key by hand without deleting its line.
    EXPECT_FALSE(defaults.contains(QStringLiteral("unset")));
    // The number is 2^64 - 1, too large for qint64, so it is kept as the nearest double. For the
    // same reason intValue has no answer for it.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("big")), 18446744073709551615.0);
    EXPECT_EQ(defaults.intValue(QStringLiteral("big")), std::nullopt);
    EXPECT_TRUE(sameStored(defaults.value(QStringLiteral("offset")), utc(500)));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("escaped")), QStringLiteral("a/b"));
    // The form of a number decides its type: 1.5e2 is whole but has a fraction and an exponent, so
    // it becomes the double 150.0.
    EXPECT_TRUE(
        sameStored(defaults.value(QStringLiteral("list")), QVariantList{qint64(1), qint64(-1), 150.0}));
    // Reading other forms does not count as a change, so a file edited by hand is not rewritten
    // just because it was opened.
    EXPECT_FALSE(defaults.hasPendingWrite());
}

// ---- Typed reads ----

TEST_F(DefaultsTest, TypedReadsOfAnotherTypeAreAbsent)
{
    Defaults defaults(path());
    const QByteArray bytes("xyz");
    const QVariantList list{1};
    const QVariantMap dict{{QStringLiteral("k"), 1}};
    defaults.setValue(QStringLiteral("bool"), true);
    defaults.setValue(QStringLiteral("int"), 3);
    defaults.setValue(QStringLiteral("double"), 3.0);
    defaults.setValue(QStringLiteral("string"), QStringLiteral("3"));
    defaults.setValue(QStringLiteral("data"), bytes);
    defaults.setValue(QStringLiteral("date"), utc(0));
    defaults.setValue(QStringLiteral("array"), list);
    defaults.setValue(QStringLiteral("dict"), dict);

    // One row for each stored type and one for a missing key. The columns follow the order of the
    // typed reads below.
    struct Expect
    {
        const char* key;
        bool isBool, isInt, isDouble, isString, isData, isDate, isArray, isDict;
    };
    const Expect table[] = {
        {"bool", true, false, false, false, false, false, false, false},
        {"int", false, true, true, false, false, false, false, false}, // integers read as doubles
        {"double", false, false, true, false, false, false, false, false},
        {"string", false, false, false, true, false, false, false, false},
        {"data", false, false, false, false, true, false, false, false},
        {"date", false, false, false, false, false, true, false, false},
        {"array", false, false, false, false, false, false, true, false},
        {"dict", false, false, false, false, false, false, false, true},
        {"missing", false, false, false, false, false, false, false, false},
    };
    // Reads never convert between kinds, with the single exception that an integer is also given
    // as a double. The string "3" is no number, and the double 3.0 is no integer.
    for (const Expect& e : table) {
        SCOPED_TRACE(e.key);
        const QString key = QString::fromLatin1(e.key);
        EXPECT_EQ(defaults.boolValue(key).has_value(), e.isBool);
        EXPECT_EQ(defaults.intValue(key).has_value(), e.isInt);
        EXPECT_EQ(defaults.doubleValue(key).has_value(), e.isDouble);
        EXPECT_EQ(defaults.stringValue(key).has_value(), e.isString);
        EXPECT_EQ(defaults.dataValue(key).has_value(), e.isData);
        EXPECT_EQ(defaults.dateValue(key).has_value(), e.isDate);
        EXPECT_EQ(defaults.arrayValue(key).has_value(), e.isArray);
        EXPECT_EQ(defaults.dictValue(key).has_value(), e.isDict);
    }
    EXPECT_EQ(defaults.boolValue(QStringLiteral("bool")), true);
    EXPECT_EQ(defaults.intValue(QStringLiteral("int")), 3);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("int")), 3.0);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("string")), QStringLiteral("3"));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("data")), bytes);
    EXPECT_EQ(defaults.dateValue(QStringLiteral("date")), utc(0));
    EXPECT_EQ(defaults.arrayValue(QStringLiteral("array"))->size(), 1);
    EXPECT_EQ(defaults.dictValue(QStringLiteral("dict"))->size(), 1);
    EXPECT_FALSE(defaults.value(QStringLiteral("missing")).isValid());
    // Asking for the missing key has not created it, so the eight keys set above are still all
    // there are.
    EXPECT_EQ(defaults.keys().size(), 8);
}

// ---- Change signal ----

TEST_F(DefaultsTest, ValueChangedOnlyOnARealChange)
{
    Defaults defaults(path());
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    const QString key = QStringLiteral("k");

    struct Step
    {
        const char* what;
        QVariant value; // invalid: remove
        bool changes;
    };
    // The steps build on each other: each is compared with what the one before left, so their
    // order matters. The comparison uses the stored form, so qulonglong(1) equals the 1 already
    // there and 10:30 at one hour ahead equals 09:30 UTC, while 1.0 is a new type and therefore a
    // change.
    const Step steps[] = {
        {"first value", 1, true},
        {"same integer", 1, false},
        {"same integer, other width", qulonglong(1), false},
        {"same number as a double", 1.0, true},
        {"same double", 1.0, false},
        {"a date", utc(250), true},
        {"same instant in another zone",
         QDateTime(QDate(2026, 12, 13), QTime(10, 30, 0, 250), Qt::OffsetFromUTC, 3600), false},
        {"a later instant", utc(251), true},
        {"a list", QVariantList{1, QByteArray("a")}, true},
        {"an equal list", QVariantList{qint64(1), QByteArray("a")}, false},
        {"a list with other bytes", QVariantList{1, QByteArray("b")}, true},
        {"a string list equal to it", QStringList{QStringLiteral("x")}, true},
        {"the same as a variant list", QVariantList{QStringLiteral("x")}, false},
        {"removed", QVariant(), true},
        {"removed again", QVariant(), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Makes the count below belong to this step alone.
        spy.clear();
        if (step.value.isValid()) {
            defaults.setValue(key, step.value);
        } else {
            defaults.remove(key);
        }
        // An ASSERT, because the first signal is read below and has to be there.
        ASSERT_EQ(spy.count(), step.changes ? 1 : 0);
        if (step.changes) {
            EXPECT_EQ(spy.at(0).at(0).toString(), key);
        }
    }
}

TEST_F(DefaultsTest, UnsupportedValuesAreRefusedAndLogged)
{
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), QStringLiteral("before"));
    // Writes the first value now, so that a pending write at the end could come only from a
    // refused one.
    ASSERT_TRUE(defaults.flush());
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    LogCapture capture;

    // Each value has no form that would read back as the same thing: a type that is not stored,
    // numbers JSON cannot express, an integer above qint64, an invalid date, and a list with one
    // such element, which is refused as a whole. The large integer is accepted from a file, as a
    // double, but not from a caller.
    const QVariant refused[] = {
        QVariant(QPoint(1, 2)),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(std::numeric_limits<qulonglong>::max()),
        QVariant(QDateTime()),
        QVariant(QVariantList{1, QVariant(QPoint())}),
        // Would read back as bytes and as a date.
        QVariant(QVariantMap{{QStringLiteral("$data"), QStringLiteral("AA==")}}),
        QVariant(QVariantMap{{QStringLiteral("$date"), QStringLiteral("2026-12-13T09:30:00.000Z")}}),
    };
    for (const QVariant& value : refused) {
        SCOPED_TRACE(value.metaType().name());
        capture.clear();
        defaults.setValue(QStringLiteral("k"), value);
        // A refusal keeps the earlier value. It neither removes the key nor stores a part of what
        // was given.
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("before"));
        const QStringList lines = capture.messages(QStringLiteral("Defaults"));
        // The capture was cleared just before the call, so exactly one line has to come from this
        // value.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QStringLiteral("Refused"))) << lines.first().toStdString();
        EXPECT_EQ(capture.lines().front().level, Log::Level::Error);
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(defaults.hasPendingWrite());
}

TEST_F(DefaultsTest, InvalidVariantRemovesTheKey)
{
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), 1);
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    // Passing an invalid variant is the same as calling remove, including the single change
    // signal.
    defaults.setValue(QStringLiteral("k"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
    EXPECT_EQ(spy.count(), 1);
}

// ---- Coalesced writes ----

TEST_F(DefaultsTest, ChangesInOneTurnReachTheFileInOneWrite)
{
    Defaults defaults(path());
    for (int i = 0; i < 100; ++i) {
        defaults.setValue(QStringLiteral("key%1").arg(i), i);
    }
    // Memory has changed at once; the disk has not been touched during this turn.
    EXPECT_EQ(defaults.intValue(QStringLiteral("key99")), 99);
    EXPECT_TRUE(defaults.hasPendingWrite());
    // The event loop has not run since the first change, so the scheduled write cannot have
    // happened yet.
    EXPECT_FALSE(QFileInfo::exists(path()));

    // Turns the event loop until the write is done, for at most five seconds. No flush is called,
    // so the object has to write by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.hasPendingWrite(); }, 5000));
    const Json file = parseFile(path());
    EXPECT_EQ(file.size(), 100u);
    EXPECT_EQ(file.at("key99"), 99);

    // Nothing else was scheduled: a removed file stays removed while the loop turns.
    ASSERT_TRUE(QFile::remove(path()));
    // If each of the 100 changes had scheduled its own write, one of the others would bring the
    // file back during these turns.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    QTest::qWait(20);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(DefaultsTest, DestructorFlushesPendingChanges)
{
    {
        // Neither a flush nor the event loop runs in this block, so only the destructor can have
        // written the file.
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    EXPECT_EQ(parseFile(path())["k"], "v");
}

TEST_F(DefaultsTest, FlushWithoutChangesWritesNothing)
{
    Defaults defaults(path());
    EXPECT_TRUE(defaults.flush());
    // With nothing to write, flush reports success and does not even create an empty file.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// ---- Failures ----

TEST_F(DefaultsTest, FailedWriteKeepsChangesPending)
{
    // A file where the folder should be makes every write fail, even for root.
    const QString blocker = m_env.writeFile(QStringLiteral("blocker"), "not a folder");
    // Treats the file as if it were a folder, so the settings folder can be neither created nor
    // opened.
    const QString target = blocker + QStringLiteral("/defaults.json");
    LogCapture capture;
    Defaults defaults(target);
    defaults.setValue(QStringLiteral("k"), 1);

    EXPECT_FALSE(defaults.flush());
    // The change stays both in memory and marked as unwritten, which is what allows the later
    // attempt to succeed.
    EXPECT_TRUE(defaults.hasPendingWrite());
    EXPECT_EQ(defaults.intValue(QStringLiteral("k")), 1);
    const QStringList lines = capture.messages(QStringLiteral("Defaults"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(blocker)) << lines.last().toStdString();

    // With the obstacle gone, the same object writes the kept change without a new setValue. The
    // folder it needs now takes the name of the removed file.
    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(defaults.flush());
    EXPECT_FALSE(defaults.hasPendingWrite());
    EXPECT_EQ(parseFile(target)["k"], 1);
}

struct UnreadableCase
{
    const char* name;
    QByteArray bytes;
    // Searched for as a part of the message, so the full wording may change without breaking the
    // tests.
    const char* reason; // part of the logged reason
};

class DefaultsUnreadableTest : public DefaultsTest, public ::testing::WithParamInterface<UnreadableCase>
{};

TEST_P(DefaultsUnreadableTest, IsSetAsideAndTheProgramGoesOnWithDefaults)
{
    const UnreadableCase& c = GetParam();
    // Stops the clock, so that the time in the name of the set-aside file is known. It has to stay
    // stopped for the whole test, because the second half needs the same second again.
    auto clock = FakeClock::install(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5), Qt::UTC));
    writeAll(path(), c.bytes);
    const QString aside = path() + QStringLiteral(".unreadable-20261213T093005Z");

    LogCapture capture;
    {
        Defaults defaults(path());
        // The constructor has already dealt with the bad file by now. The object starts empty but
        // can still write, which separates this case from the one where setting aside fails.
        EXPECT_TRUE(defaults.keys().isEmpty());
        EXPECT_TRUE(defaults.isPersistent());
        // Starting over does not by itself write a file. One appears only after a value has been
        // set.
        EXPECT_FALSE(defaults.hasPendingWrite());
        // The file was moved and not copied, so the original path is free for the next write.
        EXPECT_FALSE(QFileInfo::exists(path()));
        ASSERT_TRUE(QFileInfo::exists(aside));
        EXPECT_EQ(readAll(aside), c.bytes);

        const auto lines = capture.lines();
        // The user gets one message that says which file was bad, why, and where it is now.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_EQ(lines[0].category, QStringLiteral("Defaults"));
        EXPECT_TRUE(lines[0].message.contains(path())) << lines[0].message.toStdString();
        EXPECT_TRUE(lines[0].message.contains(aside)) << lines[0].message.toStdString();
        EXPECT_TRUE(lines[0].message.contains(QString::fromUtf8(c.reason))) << lines[0].message.toStdString();

        defaults.setValue(QStringLiteral("fresh"), true);
    }
    EXPECT_EQ(parseFile(path())["fresh"], true);
    // Writing the new settings has not touched the old contents, which can still be recovered by
    // hand.
    EXPECT_EQ(readAll(aside), c.bytes);

    // A second unreadable file in the same second does not replace the first one.
    writeAll(path(), c.bytes + " again");
    // The clock still shows the same second, so the plain name is taken and "-2" is added to it.
    Defaults second(path());
    EXPECT_TRUE(second.keys().isEmpty());
    EXPECT_EQ(readAll(aside), c.bytes);
    EXPECT_EQ(readAll(aside + QStringLiteral("-2")), c.bytes + " again");
}

// One bad member is enough to set the whole file aside, also where the JSON itself is valid. A
// null is refused inside a list, although as a top-level member it merely means absent. A date
// without a zone is refused because it names no definite instant, and 300 nested lists because of
// their depth.
INSTANTIATE_TEST_SUITE_P(
    Contents, DefaultsUnreadableTest,
    ::testing::Values(
        UnreadableCase{"notJson", "{\"a\": 1,", "not JSON"}, UnreadableCase{"empty", "", "not JSON"},
        UnreadableCase{"array", "[1, 2]", "not a JSON object"},
        UnreadableCase{"string", "\"text\"", "not a JSON object"},
        UnreadableCase{"badBase64", R"({"a": {"$data": "!!not base64"}})", "Base64"},
        UnreadableCase{"badDate", R"({"a": [{"$date": "yesterday"}]})", "$date"},
        UnreadableCase{"dateWithoutZone", R"({"a": {"$date": "2026-12-13T09:30:00.000"}})", "$date"},
        UnreadableCase{"nullInArray", R"({"a": [1, null]})", "null"},
        UnreadableCase{"invalidUtf8", "{\"a\": \"\xff\xfe\"}", "not JSON"},
        UnreadableCase{"tooDeep", QByteArray("{\"a\": ") + QByteArray(300, '[') + QByteArray(300, ']') + "}",
                       "nested"},
        // A number past the range of a double is no value at all.
        UnreadableCase{"numberOverflow", R"({"a": [1e400]})", "not JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsTest, UnreadableFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // The set-aside name is longer than a file name may be, so the rename fails.
    const QString longName = QString(236, QLatin1Char('x')) + QStringLiteral(".json");
    // The name has 241 characters. The suffix with the time adds 28, which makes 269 and exceeds
    // the usual limit of 255, while the file itself can still be created.
    const QString target = m_env.configHome() + QStringLiteral("/marbletray/") + longName;
    const QByteArray bytes = "{ broken";
    writeAll(target, bytes);

    LogCapture capture;
    {
        Defaults defaults(target);
        // With no way to save the bad contents elsewhere, the object stops writing altogether,
        // since any write would destroy them.
        EXPECT_FALSE(defaults.isPersistent());
        EXPECT_EQ(readAll(target), bytes);
        ASSERT_FALSE(capture.messages(QStringLiteral("Defaults")).isEmpty());
        EXPECT_TRUE(
            capture.messages(QStringLiteral("Defaults")).first().contains(QStringLiteral("memory only")));

        // Works in memory, never reaches the disk.
        QSignalSpy spy(&defaults, &Defaults::valueChanged);
        defaults.setValue(QStringLiteral("k"), 1);
        EXPECT_EQ(defaults.intValue(QStringLiteral("k")), 1);
        EXPECT_EQ(spy.count(), 1);
        // Gives a write that was scheduled by mistake the time to happen before the file is
        // checked.
        QTest::qWait(20);
        EXPECT_FALSE(defaults.flush());
        // flush keeps failing and the change stays pending, so a caller can tell that it was not
        // saved.
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    // Checked after the block, because the destructor also tries to write pending changes and must
    // not do so here.
    EXPECT_EQ(readAll(target), bytes);
    // The bad file is still alone in its folder: no set-aside copy and no temporary file was left
    // behind.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST_F(DefaultsTest, FolderAtTheFilePathIsLeftAlone)
{
    // Makes a folder under the name the file should have.
    ASSERT_TRUE(QDir().mkpath(path()));
    LogCapture capture;
    {
        Defaults defaults(path());
        // A folder cannot be read as settings, and it is not moved out of the way like a broken
        // file, so the object works in memory only.
        EXPECT_FALSE(defaults.isPersistent());
        defaults.setValue(QStringLiteral("k"), 1);
        EXPECT_FALSE(defaults.flush());
    }
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_FALSE(capture.messages(QStringLiteral("Defaults")).isEmpty());
}

TEST_F(DefaultsTest, DeserializeLeavesValuesAloneOnError)
{
    // Filled beforehand, so that a reader which cleared or partly filled the map before failing
    // would be noticed.
    QVariantMap values{{QStringLiteral("keep"), true}};
    QString error;
    EXPECT_FALSE(Defaults::deserialize("{\"a\": {\"$data\": \"%%\"}}", values, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(values.contains(QStringLiteral("keep")));

    const QVariantMap written{{QStringLiteral("x"), qint64(1)}, {QStringLiteral("y"), QByteArray("z")}};
    EXPECT_TRUE(Defaults::deserialize(Defaults::serialize(written), values, error));
    // The key "keep" is gone now: a successful read replaces the map and does not merge into it.
    EXPECT_TRUE(sameStored(QVariant(values), QVariant(written)));
}

// ---- Location and the shared instance ----

class EnvGuard
{
public:
    // Remembers a variable and puts it back on destruction, also when an assertion leaves the test
    // early. Only the pointer to the name is stored, so the name has to outlive the guard, as a
    // literal does.
    explicit EnvGuard(const char* name)
        : m_name(name)
        , m_set(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvGuard()
    {
        // qgetenv gives an empty result both for an empty variable and for an unset one, so the
        // separate flag is needed to restore the right state.
        if (m_set) {
            qputenv(m_name, m_value);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, possibly after somebody else had changed
    // it.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

TEST_F(DefaultsTest, DefaultFilePathFollowsXdgConfigHome)
{
    EnvGuard home("HOME");
    // The folder need not exist, since only the text of the path is worked out.
    const QString fakeHome = m_env.filesDir() + QStringLiteral("/home");
    qputenv("HOME", fakeHome.toUtf8());
    const QString fallback = fakeHome + QStringLiteral("/.config/marbletray/defaults.json");

    struct Case
    {
        const char* what;
        // Without a value the variable is removed, which is a different case from setting it to an
        // empty text.
        std::optional<QByteArray> xdg;
        QString expected;
    };
    // The XDG rules allow absolute paths only, so a relative one is ignored just like an empty or
    // missing one. The slash at the end must not be doubled.
    const Case cases[] = {
        {"set", QByteArray("/tmp/somewhere/conf"),
         QStringLiteral("/tmp/somewhere/conf/marbletray/defaults.json")},
        {"trailing slash", QByteArray("/tmp/conf/"), QStringLiteral("/tmp/conf/marbletray/defaults.json")},
        {"unset", std::nullopt, fallback},
        {"empty", QByteArray(""), fallback},
        {"relative", QByteArray("relative/conf"), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdg) {
            qputenv("XDG_CONFIG_HOME", *c.xdg);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
        // The variable changes between the rounds, so the path has to be worked out anew on each
        // call and cannot be remembered from the first one.
        EXPECT_EQ(Defaults::defaultFilePath(), c.expected);
    }
}

TEST_F(DefaultsTest, SharedInstanceReadsTheFileAgainAfterReset)
{
    EXPECT_EQ(Defaults::instance().filePath(), path());
    Defaults::instance().setValue(QStringLiteral("shared"), 5);
    EXPECT_EQ(&Defaults::instance(), &Defaults::instance());

    Defaults::resetForTesting(); // flushes
    EXPECT_EQ(parseFile(path())["shared"], 5);

    // Written only after the reset, when no shared object is left that could overwrite it or
    // answer from memory.
    writeAll(path(), R"({"shared": 6})");
    // This call creates the shared object again. An answer of 5 would mean that the old values had
    // survived the reset.
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("shared")), 6);
}

// ---- The writer and the reader against nlohmann's own ----

// The document as nlohmann's dump writes it from a tree of the same values: the writer must
// produce these bytes without building the tree.
bool treeValue(const QVariant& value, Json& out)
{
    // The result says whether the value has a written form at all. Where it is false, the callers
    // below leave the element or member out.
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // Every integer goes through the signed 64-bit type, so a uint is written in the same way
        // as an int of the same value.
        out = static_cast<std::int64_t>(value.toLongLong());
        return true;
    case QMetaType::Double:
        // nlohmann would write such a number as null, and a null in a list cannot be read back.
        if (!std::isfinite(value.toDouble())) {
            return false;
        }
        out = value.toDouble();
        return true;
    case QMetaType::QString:
        out = value.toString().toStdString();
        return true;
    case QMetaType::QByteArray:
        out = Json::object();
        out["$data"] = value.toByteArray().toBase64().toStdString();
        return true;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid()) {
            return false;
        }
        out = Json::object();
        out["$date"] = value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString();
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        out = Json::array();
        // Elements that are left out do not leave a gap: infinity, 1, an invalid date and a point
        // become a list with only the 1.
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
                // Json sorts its members by the bytes of their UTF-8 names. If two names become
                // the same bytes, the later assignment wins, and later here means later in the
                // order of the QVariantMap.
                out[it.key().toStdString()] = std::move(j);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

QByteArray treeSerialize(const QVariantMap& values)
{
    Json doc;
    treeValue(QVariant(values), doc);
    // Two spaces of indentation, characters beyond ASCII written as they are, and invalid UTF-8
    // replaced where the default would throw. The writer has to match each of these choices and
    // the final line break.
    return QByteArray::fromStdString(doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

struct DocumentCase
{
    const char* name;
    QVariantMap values;
};

std::vector<DocumentCase> documentCases()
{
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls.append(QChar(c));
    }
    controls.append(QStringLiteral("\x7f \"quoted\" back\\slash /slash/ héllo 😀 \uffff end"));
    // Halves of a surrogate pair. Alone they are not valid text and have no UTF-8 form of their
    // own.
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.append(static_cast<char>(b));
    }
    // The length leaves a remainder of 2 when divided by 3, so a large value with padding at its
    // end is covered as well.
    QByteArray big(1024 * 1024 + 1, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : big) {
        c = static_cast<char>(generator.generate());
    }
    const QDateTime invalidDate;
    // The cases go to the edges of each type: both ends of qint64, the smallest and largest
    // double, negative zero, the year 1, and byte lengths from 0 to 5, which give every padding
    // twice.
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
    };
}

class DefaultsDocumentTest : public DefaultsTest, public ::testing::WithParamInterface<DocumentCase>
{};

TEST_P(DefaultsDocumentTest, WriterMatchesTheTreeDumpByteForByte)
{
    const QVariantMap& values = GetParam().values;
    const QByteArray written = Defaults::serialize(values);
    const QByteArray expected = treeSerialize(values);
    // Differing sizes end the test here with two short numbers.
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a bool so that a failure prints the first 2000 bytes and not two documents that
    // may be over a megabyte long.
    EXPECT_TRUE(written == expected) << written.left(2000).toStdString();

    // And the reader takes back what was written.
    QVariantMap back;
    QString error;
    EXPECT_TRUE(Defaults::deserialize(written, back, error)) << error.toStdString();
    // The two texts are compared and not the maps, because the map read back may rightly differ:
    // an int has become a qint64, and values without a written form are missing.
    EXPECT_EQ(Defaults::serialize(back), written);
}

INSTANTIATE_TEST_SUITE_P(Documents, DefaultsDocumentTest, ::testing::ValuesIn(documentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Same kinds of values (1 and 1.0, unsigned and signed kept apart), same members in the same order.
template <typename JsonValue>
::testing::AssertionResult sameTree(const JsonValue& actual, const JsonValue& expected)
{
    // nlohmann has separate types for signed, unsigned and floating numbers, which its == treats
    // as equal when their values are.
    if (actual.type() != expected.type()) {
        return ::testing::AssertionFailure() << actual.dump() << " is not of the type of " << expected.dump();
    }
    if (actual.is_number_float()) {
        const double a = actual.template get<double>();
        const double e = expected.template get<double>();
        // Comparing the bytes keeps 0.0 and -0.0 apart and demands that decimal text is rounded to
        // exactly the same double.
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
        // The sizes are equal, so a cannot run past its end while e is followed.
        for (auto e = expected.begin(); e != expected.end(); ++e, ++a) {
            // Walking both in step also compares the order, which matters for ordered_json, where
            // members keep the order in which they were added.
            if (actual.is_object() && a.key() != e.key()) {
                return ::testing::AssertionFailure() << "key " << a.key() << " instead of " << e.key();
            }
            if (auto r = sameTree(*a, *e); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // What remains are strings, bools, integers and null, for which == is exact once the types
    // agree.
    if (actual != expected) {
        return ::testing::AssertionFailure() << actual.dump() << " instead of " << expected.dump();
    }
    return ::testing::AssertionSuccess();
}

template <typename JsonValue> void expectReadAsNlohmannReadsIt(const QByteArray& text)
{
    // Stays empty if nlohmann refuses the text, so one variable holds both the verdict and the
    // tree.
    std::optional<JsonValue> expected;
    try {
        expected = JsonValue::parse(text.constBegin(), text.constEnd());
    } catch (const std::exception&) {
        // Syntax errors and numbers out of range alike.
    }
    JsonValue actual;
    QString error;
    const bool read = Defaults::parseJsonText(text, actual, error);
    // Bytes that cannot be printed are percent-encoded, while the marks of JSON stay readable. At
    // most 300 characters are shown.
    const std::string shown =
        "text: " + QByteArray(text.toPercentEncoding(" {}[]:,\"")).left(300).toStdString();
    // An ASSERT, because the tree in expected may be read only if both sides accepted the text.
    ASSERT_EQ(read, expected.has_value()) << shown << "\nerror: " << error.toStdString();
    if (read) {
        EXPECT_TRUE(sameTree(actual, *expected)) << shown;
    } else {
        // The wording may differ from nlohmann's, but a refusal has to give some reason.
        EXPECT_FALSE(error.isEmpty()) << shown;
    }
}

std::vector<QByteArray> readerCases()
{
    // No verdicts are listed, since nlohmann decides each case. Texts with a zero byte inside are
    // given with their length, because a plain literal would end there. The numbers include the
    // values just inside and just outside the signed and unsigned 64-bit ranges and the range of a
    // double.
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

TEST_F(DefaultsTest, ReaderAcceptsAndBuildsWhatNlohmannDoes)
{
    for (const QByteArray& text : readerCases()) {
        expectReadAsNlohmannReadsIt<Json>(text);
        // Json sorts its members, so it cannot show where a repeated key ends up. The ordered type
        // can, and it also runs the template with a second kind of tree.
        expectReadAsNlohmannReadsIt<nlohmann::ordered_json>(text);
    }
}

TEST_F(DefaultsTest, ReaderAgreesWithNlohmannOnDamagedDocuments)
{
    const QByteArray seed =
        R"({"name": "Caf\u00e9 \"/\" é 😀", "n": [0, -12, 3.5e-2, 18446744073709551615, true,)"
        R"( false, null], "nested": {"a": {"$data": "AP8Q"}, "b": [[], {}], "a": 2},)"
        R"( "esc": "\ud83d\ude00\n\t\\", "big": 1e300})";
    const char interesting[] = "{}[]:,\"\\/-+.0123456789eEtfnu \t\n\x01\x7f\x80\xc3\xa9\xed\xf0\xff\0";
    // With a fixed seed the same 4000 documents are made each time, so a failure can be repeated.
    QRandomGenerator generator(2026);
    for (int round = 0; round < 4000; ++round) {
        QByteArray text = seed;
        // One to three edits keep most of the text intact, so the damage often lies deep inside
        // and not at the first character.
        const int edits = 1 + static_cast<int>(generator.bounded(3));
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which means inserting at the end or cutting nothing
            // off. Adding 1 also keeps the bound above zero when an earlier edit has emptied the
            // text.
            const auto at = static_cast<qsizetype>(generator.bounded(static_cast<int>(text.size()) + 1));
            // Taking 1 from the size drops the zero that ends the literal but keeps the one
            // written out before it, so zero bytes are inserted too.
            const char c = interesting[generator.bounded(static_cast<int>(sizeof interesting - 1))];
            switch (generator.bounded(4)) {
            case 0:
                text.insert(at, c);
                break;
            case 1:
                // Nothing stands at the position just past the end, so removing or replacing there
                // is skipped.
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

TEST_F(DefaultsTest, ReaderReportsWhereTheTextIsBroken)
{
    Json doc;
    QString error;
    // The broken word starts on the second line after two spaces, the quoted name, a colon and a
    // space: 2 + 3 + 1 + 1 = 7 characters, so it begins in column 8, counted from 1. The error
    // points to the start of the word and not to where it breaks off.
    EXPECT_FALSE(Defaults::parseJsonText(QByteArrayView("{\n  \"a\": tru\n}"), doc, error));
    EXPECT_TRUE(error.contains(QLatin1String("line 2"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("column 8"))) << error.toStdString();
}

} // namespace
} // namespace marbletray
