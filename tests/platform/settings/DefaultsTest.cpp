/*
 * Exercises a settings store that answers reads from memory and saves its values as one JSON
 * object. A change shows in reads at once and marks a write as pending; the event loop, a flush or
 * the destructor then brings it to the file through a writer thread. Many tests therefore use two
 * stores in turn: a flush or the end of a scope finishes the first, and a second on the same path
 * shows what the file gives back. Others cover damaged files, failing writes, killed processes and
 * the choice of path, checking log lines and change signals along with values.
 */
#include "platform/settings/Defaults.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/settings/SettingsDocument.h"

#include "support/Dates.h"
#include "support/LogCapture.h"
#include "support/StoredValues.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using Json = nlohmann::json;
using test::FakeClock;
using test::LogCapture;
using test::sameStored;
using test::TempEnvironment;

// Gives empty bytes both for an empty file and for one that cannot be opened, so a test that cares
// about the difference has to check separately that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Creates the folder first, because a fresh test environment need not have it yet. The ASSERT
// macros need a function that returns void, and a failure in here leaves this helper only: the
// calling test is marked as failed but runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing or damaged file makes the parser throw, which fails the test at once, so callers need
// no check of their own that the file exists and is JSON.
Json parseFile(const QString& path)
{
    const QByteArray bytes = readAll(path);
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

using test::utc;

// Gives each test its own temporary environment, since gtest builds a new fixture object for every
// test. Tests can therefore remove, damage or block the settings file without touching one
// another.
class DefaultsTest : public ::testing::Test
{
protected:
    // The same path that the shared instance picks by itself in this environment, which
    // SharedInstanceReadsTheFileAgainAfterReset relies on.
    QString path() const { return m_env.configHome() + QStringLiteral("/marbletray/defaults.json"); }

    TempEnvironment m_env;
};

// ---- Round trip and file forms ----

struct FormCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // letters, digits or underscores only.
    const char* name;
    QVariant written;
    QVariant stored;  // what reads answer, in memory and after a reload
    const char* json; // the member as it appears in the file
};

// Pairs each accepted kind of value with what a read answers and with its JSON form. The two
// differ from the written value where types are folded together: whole numbers of any width come
// back as qint64, string lists as variant lists, and dates in UTC. For example, 11:30 at two hours
// ahead of UTC is stored as 09:30, which is utc(0).
std::vector<FormCase> formCases()
{
    // The length is given because the first byte is zero, and a plain C string would end there. It
    // counts 3 escaped bytes and the 9 characters after them. Twelve bytes make 16 Base64
    // characters without padding.
    const QByteArray bytes("\x00\xff\x10 binary/+", 12);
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

// Joins the temporary environment with one row of the table above, so that every form is written
// and read back in a folder of its own.
class DefaultsFormTest : public DefaultsTest, public ::testing::WithParamInterface<FormCase>
{};

// Checks each value at three points: in memory straight after the set, in the file as parsed JSON,
// and in a second store that loads the file. The memory check comes before the flush, so a value
// that takes its stored form only after a reload would be caught.
TEST_P(DefaultsFormTest, SurvivesTheFileInItsDocumentedForm)
{
    const FormCase& c = GetParam();
    const QString key = QStringLiteral("key");
    {
        Defaults defaults(path());
        defaults.setValue(key, c.written);
        EXPECT_TRUE(sameStored(defaults.value(key), c.stored)) << "in memory";
        // The explicit flush reports whether the write worked, which the destructor at the end of
        // the scope could not.
        ASSERT_TRUE(defaults.flush());
        EXPECT_FALSE(defaults.hasPendingWrite());
    }

    const Json file = parseFile(path());
    ASSERT_TRUE(file.is_object());
    ASSERT_TRUE(file.contains("key"));
    // dump() keeps 1 and 1.0 apart, which == on parsed values does not.
    EXPECT_EQ(file.at("key").dump(), Json::parse(c.json).dump());

    Defaults reread(path());
    EXPECT_TRUE(sameStored(reread.value(key), c.stored)) << "after reload";
}

INSTANTIATE_TEST_SUITE_P(Forms, DefaultsFormTest, ::testing::ValuesIn(formCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsTest, IntegralDoubleIsWrittenWithAFraction)
{
    {
        // The end of this scope does the saving: the destructor writes what is pending, so the
        // text read below is complete.
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("scale"), 2.0);
        defaults.setValue(QStringLiteral("count"), 2);
    }
    const QByteArray text = readAll(path());
    EXPECT_TRUE(text.contains("\"scale\": 2.0")) << text.toStdString();
    // The comma belongs to the check. Keys are sorted, so \"count\" is followed by \"scale\", and
    // \"2,\" rules out a whole number that was written as 2.0.
    EXPECT_TRUE(text.contains("\"count\": 2,")) << text.toStdString();

    Defaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("scale")).typeId(), QMetaType::Double);
    // A double is not offered as an integer even when it has no fraction. This is why the file
    // must keep the \".0\": without it, 2.0 would come back as the integer 2 and change its type.
    EXPECT_EQ(reread.intValue(QStringLiteral("scale")), std::nullopt);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("scale")), 2.0);
}

TEST_F(DefaultsTest, LargeByteValuesSurvive)
{
    // Several megabytes, as a saved link tree can be; a length that needs Base64 padding.
    QByteArray big(3 * 1024 * 1024 + 2, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(generator.generate());
    }
    // The three lengths end differently when split into groups of three bytes: the big value
    // leaves 2 over, 100,000 leaves 1 and 70,001 leaves 2. Both kinds of Base64 padding, one and
    // two equals signs, are thus covered.
    const QVariantList nested{big.left(100'000), QVariantMap{{QStringLiteral("tree"), big.right(70'001)}}};
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("SavedLinks"), big);
        defaults.setValue(QStringLiteral("nested"), nested);
        ASSERT_TRUE(defaults.flush());
    }
    const Json file = parseFile(path());
    EXPECT_EQ(file.at("SavedLinks").at("$data").get<std::string>(), big.toBase64().toStdString());

    Defaults reread(path());
    EXPECT_EQ(reread.dataValue(QStringLiteral("SavedLinks")), big);
    EXPECT_TRUE(sameStored(reread.value(QStringLiteral("nested")), nested));
}

// The order is by character code, so the capital C comes before a and b. Setting \"a\" a second
// time replaces its value, which leaves one member holding 4.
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
    EXPECT_TRUE(c >= 0 && c < a && a < b) << text.toStdString();
    EXPECT_EQ(text.count("\"a\""), 1);
    EXPECT_EQ(parseFile(path())["a"], 4);
}

TEST_F(DefaultsTest, RemovedKeysLeaveTheFile)
{
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("gone"), true);
        defaults.setValue(QStringLiteral("kept"), true);
        // Puts both keys into the file first. Without this write the removed key would never have
        // been on the disk, and its absence at the end would prove nothing.
        ASSERT_TRUE(defaults.flush());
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
    // Starts from a file that others may read, so the test shows that a save tightens the mode of
    // an existing file and does not carry the old one over.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), 1);
    ASSERT_TRUE(defaults.flush());
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the nine permission bits
    // to compare with owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Covers JSON that is valid but not in the form the store writes itself. A top-level null counts
// as an absent key. The number 18446744073709551615 is too large for qint64 and becomes a double.
// 10:30:00.5 at one hour ahead of UTC becomes utc(500), and 1.5e2 becomes the double 150.
TEST_F(DefaultsTest, HandWrittenFilesAreReadLeniently)
{
    writeAll(path(), R"({
        "unset": null,
        "big": 18446744073709551615,
        "offset": {"$date": "2026-12-13T10:30:00.5+01:00"},
        "escaped": "a\/b",
        "list": [1, -1, 1.5e2]
    })");
    Defaults defaults(path());
    EXPECT_TRUE(defaults.isPersistent());
    EXPECT_FALSE(defaults.contains(QStringLiteral("unset")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("big")), 18446744073709551615.0);
    EXPECT_EQ(defaults.intValue(QStringLiteral("big")), std::nullopt);
    EXPECT_TRUE(sameStored(defaults.value(QStringLiteral("offset")), utc(500)));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("escaped")), QStringLiteral("a/b"));
    EXPECT_TRUE(
        sameStored(defaults.value(QStringLiteral("list")), QVariantList{qint64(1), qint64(-1), 150.0}));
    // Reading such a file does not count as a change, so it is not rewritten merely to bring it
    // into the store's own form.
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

    // One row per key, with a flag for each typed getter that tells whether it must give a value.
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
    // Eight keys were set. The reads of \"missing\" must not have added a ninth.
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
        // Cleared before every step so that the count below belongs to this step alone.
        spy.clear();
        if (step.value.isValid()) {
            defaults.setValue(key, step.value);
        } else {
            defaults.remove(key);
        }
        // Stops at the first wrong count, because the signal's argument is read next and the list
        // would be empty if no signal had come.
        ASSERT_EQ(spy.count(), step.changes ? 1 : 0);
        if (step.changes) {
            EXPECT_EQ(spy.at(0).at(0).toString(), key);
        }
    }
}

// A refused value leaves the old one in place, sends no signal, schedules no write and logs one
// error. The flush at the start matters: without it the first value would still be pending, and
// the last check could not tell a refusal from a change.
TEST_F(DefaultsTest, UnsupportedValuesAreRefusedAndLogged)
{
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), QStringLiteral("before"));
    ASSERT_TRUE(defaults.flush());
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    LogCapture capture;

    // The largest qulonglong is refused because whole numbers are kept as qint64. The list with a
    // QPoint in it shows that one unsupported member is enough to refuse the whole value.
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
        // All refused values go to the same key, which still holds \"before\", so any one that
        // slipped through would show up in the very next read.
        defaults.setValue(QStringLiteral("k"), value);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("before"));
        const QStringList lines = capture.messages(QStringLiteral("Defaults"));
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
    // Setting an invalid variant acts as a removal and also sends the change signal, so callers
    // can pass on a value they may not have.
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
    EXPECT_FALSE(QFileInfo::exists(path()));

    // Waiting this way keeps the event loop running, which the write needs in order to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.hasPendingWrite(); }, marbletray::test::waitMs));
    const Json file = parseFile(path());
    EXPECT_EQ(file.size(), 100u);
    EXPECT_EQ(file.at("key99"), 99);

    // Nothing else was scheduled: a removed file stays removed while the loop turns.
    ASSERT_TRUE(QFile::remove(path()));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    QTest::qWait(20);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(DefaultsTest, DestructorFlushesPendingChanges)
{
    {
        Defaults defaults(path());
        defaults.setValue(QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    EXPECT_EQ(parseFile(path())["k"], "v");
}

// With nothing pending a flush counts as a success and does not create the file, so starting and
// quitting with untouched settings leaves no trace on the disk.
TEST_F(DefaultsTest, FlushWithoutChangesWritesNothing)
{
    Defaults defaults(path());
    EXPECT_TRUE(defaults.flush());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// ---- The writer ----

TEST_F(DefaultsTest, TheWriterWorksOffTheMainThreadAndTheNewestDocumentWins)
{
    Defaults defaults(path());
    QThread* const mainThread = QThread::currentThread();
    QSemaphore entered;
    QSemaphore go;
    // These are atomic because the functions that set them run on the writer thread while the main
    // thread reads them.
    std::atomic<bool> madeOffTheMainThread = false;
    std::atomic<int> secondMade = 0;
    std::atomic<int> thirdMade = 0;
    defaults.setDeferredData(QStringLiteral("first"), [&] {
        madeOffTheMainThread = QThread::currentThread() != mainThread;
        entered.release();
        go.acquire();
        return QByteArray("1");
    });
    // The write starts at the next turn of the event loop, and holds only the writer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.tryAcquire(); }, marbletray::test::waitMs));
    EXPECT_TRUE(madeOffTheMainThread);

    // Two more documents while the first is being written: the second waits, and the
    // third replaces it before it is ever written.
    defaults.setDeferredData(QStringLiteral("k"), [&] {
        ++secondMade;
        return QByteArray("2");
    });
    // Lets the event loop turn, so that the second document is really handed over before the third
    // change is made. Without the pause both changes would fall into one turn and nothing would be
    // replaced.
    QTest::qWait(20);
    defaults.setDeferredData(QStringLiteral("k"), [&] {
        ++thirdMade;
        return QByteArray("3");
    });
    QTest::qWait(20);
    EXPECT_TRUE(defaults.hasPendingWrite());
    EXPECT_EQ(defaults.intValue(QStringLiteral("missing")), std::nullopt); // the main thread answers

    go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !defaults.hasPendingWrite(); }, marbletray::test::waitMs));
    // The function given for the second value was never called: deferred bytes are made when their
    // document is written, not when they are set. A replaced document therefore costs no work.
    EXPECT_EQ(secondMade, 0);
    EXPECT_EQ(thirdMade, 1);
    Defaults reread(path());
    EXPECT_EQ(reread.dataValue(QStringLiteral("first")), QByteArray("1"));
    EXPECT_EQ(reread.dataValue(QStringLiteral("k")), QByteArray("3"));
    // A read in memory gives the bytes made for the file.
    EXPECT_EQ(defaults.dataValue(QStringLiteral("k")), QByteArray("3"));
    EXPECT_EQ(defaults.value(QStringLiteral("k")), QVariant(QByteArray("3")));
}

// Starts a write that takes at least 200 ms and calls flush in the middle of it. The flush must
// block until that write has ended, and the file must then hold the slow value.
TEST_F(DefaultsTest, FlushWaitsForTheWriteUnderWay)
{
    Defaults defaults(path());
    QSemaphore entered;
    defaults.setDeferredData(QStringLiteral("slow"), [&entered] {
        entered.release();
        QThread::msleep(200);
        return QByteArray("done");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.tryAcquire(); }, marbletray::test::waitMs));
    // What quitting and the end of the session do: nothing is lost.
    EXPECT_TRUE(defaults.flush());
    EXPECT_FALSE(defaults.hasPendingWrite());
    EXPECT_EQ(QByteArray::fromBase64(
                  QByteArray::fromStdString(parseFile(path()).at("slow").at("$data").get<std::string>())),
              QByteArray("done"));
}

// The store compares a new document with the last one it wrote, not with what is on the disk. The
// test removes the file and looks at whether it comes back: after the first tree value it does,
// because the document has changed; after the same bytes again it does not.
TEST_F(DefaultsTest, AnUnchangedDocumentIsNotWrittenAgain)
{
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), 1);
    ASSERT_TRUE(defaults.flush());
    ASSERT_TRUE(QFile::remove(path()));
    // The same bytes again (as a save of a tree that did not change makes them).
    defaults.setDeferredData(QStringLiteral("tree"), [] { return QByteArray("same"); });
    ASSERT_TRUE(defaults.flush());
    // Read before the file is removed again, as proof for the last check that the first tree value
    // did reach the disk.
    const QByteArray written = readAll(path());
    defaults.setDeferredData(QStringLiteral("tree"), [] { return QByteArray("same"); });
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(defaults.flush());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(written.contains("\"tree\""));
}

// The value the peer writes with each round (kept in step with DefaultsWriterPeer).
QByteArray peerBlobOf(qint64 round)
{
    const QByteArray line = "round " + QByteArray::number(round) + " of the settings writer\n";
    return line.repeated(2 * 1024 * 1024 / line.size());
}

// Kills a separate process that keeps saving, twelve times and after random delays, and then reads
// what is on the disk. The round number and the blob must belong together, which fails if parts of
// two saves are mixed.
TEST_F(DefaultsTest, AKillAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    // Puts the seed into every failure message, so that the same series of delays can be set up
    // again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    qint64 lastRound = 0;
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess peer;
        peer.start(QStringLiteral(MARBLETRAY_DEFAULTS_WRITER_PEER), {path()});
        ASSERT_TRUE(peer.waitForReadyRead(60000)) << peer.readAllStandardError().toStdString();
        ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));
        // Waits between 0 and 299 ms, counted from the moment the peer says it is ready, so that
        // the time it takes to start does not use up the delay.
        QThread::msleep(random.bounded(300));
        peer.kill(); // SIGKILL: in the middle of a write, or between two
        ASSERT_TRUE(peer.waitForFinished(60000));

        QVariantMap values;
        QString error;
        std::vector<SettingsDocument::LeftOut> leftOut;
        // Parses the bytes directly instead of opening a store, because a store would set a
        // damaged file aside and start afresh, which would change the evidence.
        ASSERT_TRUE(SettingsDocument::deserialize(readAll(path()), values, error, &leftOut))
            << error.toStdString();
        EXPECT_TRUE(leftOut.empty());
        const qint64 round = values.value(QStringLiteral("round")).toLongLong();
        // The peer works on the same file each time, so the number must grow across restarts. An
        // equal number would mean that a newly started peer had saved nothing before it was
        // killed.
        EXPECT_GT(round, lastRound);
        EXPECT_EQ(values.value(QStringLiteral("blob")).toByteArray(), peerBlobOf(round));
        lastRound = round;
    }
}

// ---- Failures ----

TEST_F(DefaultsTest, FailedWriteKeepsChangesPending)
{
    // A file where the folder should be makes every write fail, even for root.
    const QString blocker = m_env.writeFile(QStringLiteral("blocker"), "not a folder");
    const QString target = blocker + QStringLiteral("/defaults.json");
    LogCapture capture;
    Defaults defaults(target);
    defaults.setValue(QStringLiteral("k"), 1);

    EXPECT_FALSE(defaults.flush());
    EXPECT_TRUE(defaults.hasPendingWrite());
    EXPECT_EQ(defaults.intValue(QStringLiteral("k")), 1);
    const QStringList lines = capture.messages(QStringLiteral("Defaults"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(blocker)) << lines.last().toStdString();

    // With the blocker gone, the same store can make the folder and write. No new change is
    // needed, since the failed flush left the old one pending.
    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(defaults.flush());
    EXPECT_FALSE(defaults.hasPendingWrite());
    EXPECT_EQ(parseFile(target)["k"], 1);
}

struct UnreadableCase
{
    const char* name;
    QByteArray bytes;
    const char* reason; // part of the logged reason
};

// Runs with whole files that cannot be loaded at all, as opposed to files with single bad values.
class DefaultsUnreadableTest : public DefaultsTest, public ::testing::WithParamInterface<UnreadableCase>
{};

// The constructor moves the bad file to a name with the current time in it and starts out empty
// but able to save. Nothing is pending at that point, so no new file appears until a value is set.
// The copy set aside must keep its exact bytes throughout.
TEST_P(DefaultsUnreadableTest, IsSetAsideAndTheProgramGoesOnWithDefaults)
{
    const UnreadableCase& c = GetParam();
    // The set-aside name is built from the time, so the clock is fixed at 09:30:05 to make the
    // name known in advance.
    auto clock = FakeClock::install(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5), Qt::UTC));
    writeAll(path(), c.bytes);
    const QString aside = path() + QStringLiteral(".unreadable-20261213T093005Z");

    LogCapture capture;
    {
        Defaults defaults(path());
        EXPECT_TRUE(defaults.keys().isEmpty());
        EXPECT_TRUE(defaults.isPersistent());
        EXPECT_FALSE(defaults.hasPendingWrite());
        EXPECT_FALSE(QFileInfo::exists(path()));
        ASSERT_TRUE(QFileInfo::exists(aside));
        EXPECT_EQ(readAll(aside), c.bytes);

        const auto lines = capture.lines();
        // A single log line has to carry the old path, the new path and the reason.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_EQ(lines[0].category, QStringLiteral("Defaults"));
        EXPECT_TRUE(lines[0].message.contains(path())) << lines[0].message.toStdString();
        EXPECT_TRUE(lines[0].message.contains(aside)) << lines[0].message.toStdString();
        EXPECT_TRUE(lines[0].message.contains(QString::fromUtf8(c.reason))) << lines[0].message.toStdString();

        defaults.setValue(QStringLiteral("fresh"), true);
    }
    EXPECT_EQ(parseFile(path())["fresh"], true);
    EXPECT_EQ(readAll(aside), c.bytes);

    // A second unreadable file in the same second does not replace the first one.
    writeAll(path(), c.bytes + " again");
    // The added text leaves each of the contents unreadable, and the clock has not moved, so the
    // store meets a name that is already taken. It adds \"-2\" instead of replacing the earlier
    // copy.
    Defaults second(path());
    EXPECT_TRUE(second.keys().isEmpty());
    EXPECT_EQ(readAll(aside), c.bytes);
    EXPECT_EQ(readAll(aside + QStringLiteral("-2")), c.bytes + " again");
}

INSTANTIATE_TEST_SUITE_P(Contents, DefaultsUnreadableTest,
                         ::testing::Values(UnreadableCase{"notJson", "{\"a\": 1,", "not JSON"},
                                           UnreadableCase{"empty", "", "not JSON"},
                                           UnreadableCase{"array", "[1, 2]", "not a JSON object"},
                                           UnreadableCase{"string", "\"text\"", "not a JSON object"},
                                           UnreadableCase{"invalidUtf8", "{\"a\": \"\xff\xfe\"}", "not JSON"},
                                           // A number past the range of a double is no value at all.
                                           UnreadableCase{"numberOverflow", R"({"a": [1e400]})", "not JSON"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableValueCase
{
    const char* name;
    QByteArray json;    // the value as it stands in the file
    const char* reason; // part of the logged reason
};

// Runs with files that are valid JSON as a whole but hold values that the store cannot represent.
class DefaultsUnreadableValueTest : public DefaultsTest,
                                    public ::testing::WithParamInterface<UnreadableValueCase>
{};

// A bad value costs as little as possible. In a dictionary only the bad member goes, so
// \"tombstones\" keeps \"a\" and loses \"b\". An array is dropped whole, as the rows with a bad
// date or a null inside one show: the key \"bad\" is then gone altogether.
TEST_P(DefaultsUnreadableValueTest, IsLeftOutAndEveryReadableKeyIsLoaded)
{
    const UnreadableValueCase& c = GetParam();
    auto clock = FakeClock::install(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5), Qt::UTC));
    // The unreadable value both as a key of its own and as a member of a dictionary.
    const QByteArray bytes =
        "{\"before\": 1, \"bad\": " + c.json +
        ", \"tombstones\": {\"a\": {\"$date\": \"2026-12-13T09:30:00.250Z\"}, \"b\": " + c.json +
        "}, \"z\": \"after\"}";
    writeAll(path(), bytes);
    const QString aside = path() + QStringLiteral(".unreadable-20261213T093005Z");

    LogCapture capture;
    {
        Defaults defaults(path());
        EXPECT_TRUE(defaults.isPersistent());
        EXPECT_EQ(defaults.keys(),
                  (QStringList{QStringLiteral("before"), QStringLiteral("tombstones"), QStringLiteral("z")}));
        EXPECT_EQ(defaults.intValue(QStringLiteral("before")), 1);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("z")), QStringLiteral("after"));
        EXPECT_TRUE(sameStored(defaults.value(QStringLiteral("tombstones")),
                               QVariantMap{{QStringLiteral("a"), utc(250)}}));

        // The file as it was is kept aside; the readable part replaces it.
        EXPECT_EQ(readAll(aside), bytes);
        const QStringList lines = capture.messages(QStringLiteral("Defaults"));
        // One line for each of the two left-out values, named by its path in the document, and one
        // that tells where the old file was put.
        EXPECT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
        for (const QString& key : {QStringLiteral("\"bad\""), QStringLiteral("\"tombstones/b\"")}) {
            EXPECT_EQ(lines.filter(key).size(), 1) << key.toStdString();
            EXPECT_TRUE(lines.filter(key).value(0).contains(QString::fromUtf8(c.reason)))
                << lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(lines.filter(aside).size(), 1) << lines.join(u'\n').toStdString();
        // Unlike a wholly unreadable file, this one leaves a write pending: the readable part is
        // saved when the scope ends. The next start then finds a file without the bad values and
        // has nothing to report.
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    EXPECT_EQ(readAll(aside), bytes);

    // The next start reads everything and sets nothing aside again.
    capture.clear();
    Defaults reread(path());
    EXPECT_EQ(reread.keys().size(), 3);
    EXPECT_TRUE(capture.messages(QStringLiteral("Defaults")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("-2")));
}

// The reasons are matched as parts of the log line, so a change to those messages must keep these
// words. The date before year 1 shows the lower limit: 00:30 at one hour ahead of UTC is 23:30 on
// the day before 1 January of year 1.
INSTANTIATE_TEST_SUITE_P(
    Values, DefaultsUnreadableValueTest,
    ::testing::Values(
        UnreadableValueCase{"badBase64", R"({"$data": "!!not base64"})", "Base64"},
        UnreadableValueCase{"badDate", R"([{"$date": "yesterday"}])", "$date"},
        UnreadableValueCase{"dateWithoutZone", R"({"$date": "2026-12-13T09:30:00.000"})", "$date"},
        // Earlier versions wrote a date they could not represent as an empty text.
        UnreadableValueCase{"emptyDate", R"({"$date": ""})", "$date"},
        // In UTC this instant lies in the year 10000, which has no written form.
        UnreadableValueCase{"dateAfterYear9999", R"({"$date": "9999-12-31T23:30:00.000-01:00"})", "$date"},
        UnreadableValueCase{"dateBeforeYear1", R"({"$date": "0001-01-01T00:30:00.000+01:00"})", "$date"},
        UnreadableValueCase{"nullInArray", R"([1, null])", "null"},
        UnreadableValueCase{"tooDeep", QByteArray(300, '[') + QByteArray(300, ']'), "nested"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits that apply when a file is read also apply when a value is set, so the store cannot
// save a date that it would leave out at the next start. The check covers dates inside lists and
// dictionaries too, where one bad member refuses the whole value.
TEST_F(DefaultsTest, DatesWithoutAWrittenFormAreRefused)
{
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), QStringLiteral("before"));
    ASSERT_TRUE(defaults.flush());
    QSignalSpy spy(&defaults, &Defaults::valueChanged);
    LogCapture capture;

    const QDateTime afterYear9999(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
    // Qt's calendar has no year 0, so this is the second just before year 1 begins.
    const QDateTime beforeYear1(QDate(-1, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // Stored in UTC, where it falls in the year 10000.
    const QDateTime lateOffset(QDate(9999, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -3600);
    const QVariant refused[] = {
        afterYear9999,
        beforeYear1,
        lateOffset,
        QVariantList{utc(0), afterYear9999},
        QVariantMap{{QStringLiteral("a"), utc(0)}, {QStringLiteral("b"), beforeYear1}},
    };
    for (const QVariant& value : refused) {
        SCOPED_TRACE(value.toString().toStdString());
        capture.clear();
        defaults.setValue(QStringLiteral("k"), value);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("before"));
        const QStringList lines = capture.messages(QStringLiteral("Defaults"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QStringLiteral("Refused"))) << lines.first().toStdString();
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(defaults.hasPendingWrite());

    // The first and the last representable instants are kept and read back.
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    defaults.setValue(QStringLiteral("first"), first);
    defaults.setValue(QStringLiteral("last"), last);
    ASSERT_TRUE(defaults.flush());
    Defaults reread(path());
    EXPECT_EQ(reread.dateValue(QStringLiteral("first")), first);
    EXPECT_EQ(reread.dateValue(QStringLiteral("last")), last);
}

// Places a half-written temporary file beside a good settings file, along with others whose names
// are close to it. At the start the store must remove the first and touch none of the others,
// among them the copy of an unreadable file, which may be the user's last one.
TEST_F(DefaultsTest, LeftoversOfAnInterruptedWriteAreRemovedAtStart)
{
    writeAll(path(), R"({"k": 1})");
    const QString folder = QFileInfo(path()).absolutePath();
    QString leftover;
    // Uses the program's own function to make the file, so the test follows along if the form of
    // the temporary names changes.
    const int fd = OwnTemporaryFile::create(path(), &leftover);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(OwnTemporaryFile::writeAll(fd, "{\"half"));
    ::close(fd);
    const QStringList kept = {
        folder + QStringLiteral("/defaults.json.unreadable-20261213T093005Z"),
        folder + QStringLiteral("/defaults.json.bak"),
        folder + QStringLiteral("/defaults.json.backup"),
        folder + QStringLiteral("/defaults.json.before"),
        folder + QStringLiteral("/defaults.json.aB3dE9"),
        folder + QStringLiteral("/defaults.json.aB3dE9x"),
        folder + QStringLiteral("/other.json.aB3dE9"),
    };
    for (const QString& file : kept) {
        writeAll(file, "kept");
    }
    // A link named as QSaveFile names its temporaries: the link stays, and what it leads to.
    const QString linked = m_env.writeFile(QStringLiteral("mine.txt"), "kept");
    const QString link = folder + QStringLiteral("/defaults.json.AAAAAA");
    ASSERT_TRUE(QFile::link(linked, link));

    LogCapture capture;
    Defaults defaults(path());
    EXPECT_EQ(defaults.intValue(QStringLiteral("k")), 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(capture.count(QStringLiteral("Removed ") + leftover +
                            QStringLiteral(", left by an interrupted write")),
              1);
    for (const QString& file : kept) {
        EXPECT_EQ(readAll(file), "kept") << file.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(linked), "kept");
}

// Produces a real leftover by killing the writer process, where the test before this one makes one
// by hand. This checks that the names a real save uses are the ones that the clean-up recognises.
TEST_F(DefaultsTest, TheLeftoverOfAKilledWriteGoesAtTheNextStart)
{
    const QString folder = QFileInfo(path()).absolutePath();
    auto leftovers = [&] {
        QStringList ours;
        // Hidden entries are asked for as well, because a plain listing would skip names that
        // begin with a dot.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (OwnTemporaryFile::isOurs(name, QStringLiteral("defaults.json"))) {
                ours << folder + QLatin1Char('/') + name;
            }
        }
        return ours;
    };
    // Killed while a temporary file of its write is there; a kill that comes just after a
    // rename leaves nothing, so the peer is started again until one leaves a leftover.
    QStringList left;
    for (int attempt = 0; attempt < 50 && left.isEmpty(); ++attempt) {
        QProcess peer;
        peer.start(QStringLiteral(MARBLETRAY_DEFAULTS_WRITER_PEER), {path()});
        ASSERT_TRUE(peer.waitForReadyRead(60000)) << peer.readAllStandardError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !leftovers().isEmpty(); }, 60000));
        peer.kill();
        ASSERT_TRUE(peer.waitForFinished(60000));
        // Listed again after the process has ended, since the file seen before the kill may have
        // been renamed into place in the meantime.
        left = leftovers();
    }
    ASSERT_FALSE(left.isEmpty()) << "no write was ever caught under way";

    LogCapture capture;
    Defaults defaults(path());
    // The settings file itself must still load: a clean-up that took it along, or a save that
    // damaged it, would leave no round to read.
    EXPECT_TRUE(defaults.intValue(QStringLiteral("round")).has_value());
    EXPECT_TRUE(leftovers().isEmpty());
    for (const QString& file : left) {
        EXPECT_EQ(capture.count(QStringLiteral("Removed ") + file), 1) << file.toStdString();
    }
}

TEST_F(DefaultsTest, FailedWriteLogsTheSystemsReason)
{
    // A file size limit fails the write with EFBIG, as a full disk fails it with ENOSPC.
    Defaults defaults(path());
    defaults.setValue(QStringLiteral("k"), QByteArray(256 * 1024, 'x'));
    LogCapture capture;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with EFBIG instead, and the store can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit only, so the old value can be put back without special rights. The 256
    // KiB value grows to about 341 KiB as Base64, far past 4096 bytes.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = defaults.flush();
    // Restored before any check runs, because the limit holds for the whole process and would also
    // hit a test report or log written to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(defaults.hasPendingWrite());
    const QStringList lines = capture.messages(QStringLiteral("Defaults"));
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    // The log must name the system's own reason, so the error code has to be taken before later
    // calls, such as closing or removing the temporary file, can change it.
    EXPECT_TRUE(lines.first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(path())) << lines.first().toStdString();
    EXPECT_FALSE(lines.first().contains(QStringLiteral("Unknown error"))) << lines.first().toStdString();
    // Nothing is left behind in the folder.
    EXPECT_TRUE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files).isEmpty());
}

// If the bad file cannot be moved away, saving would destroy the one copy of it. The store then
// works in memory only: reads and signals go on as usual, while flush reports failure and the
// change stays pending to the end.
TEST_F(DefaultsTest, UnreadableFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // The set-aside name is longer than a file name may be, so the rename fails.
    const QString longName = QString(236, QLatin1Char('x')) + QStringLiteral(".json");
    const QString target = m_env.configHome() + QStringLiteral("/marbletray/") + longName;
    const QByteArray bytes = "{ broken";
    writeAll(target, bytes);

    LogCapture capture;
    {
        Defaults defaults(target);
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
        // Gives a scheduled write the chance to run, so the check covers the event loop's path to
        // the disk as well as flush and the destructor.
        QTest::qWait(20);
        EXPECT_FALSE(defaults.flush());
        EXPECT_TRUE(defaults.hasPendingWrite());
    }
    EXPECT_EQ(readAll(target), bytes);
    // A count of one means that neither a set-aside copy nor a temporary file was left next to the
    // original.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1);
}

// A folder in place of the file is not moved aside as a damaged file would be. The store falls
// back to memory only, and saving fails while the folder stays as it is.
TEST_F(DefaultsTest, FolderAtTheFilePathIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(path()));
    LogCapture capture;
    {
        Defaults defaults(path());
        EXPECT_FALSE(defaults.isPersistent());
        defaults.setValue(QStringLiteral("k"), 1);
        EXPECT_FALSE(defaults.flush());
    }
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_FALSE(capture.messages(QStringLiteral("Defaults")).isEmpty());
}

// ---- Location and the shared instance ----

class EnvGuard
{
public:
    // Remembers an environment variable and puts it back at the end of the scope, also when a
    // failed ASSERT leaves the test early. The name is kept as a bare pointer, so it must outlive
    // the guard, as a string literal does.
    explicit EnvGuard(const char* name)
        : m_name(name)
        , m_set(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvGuard()
    {
        if (m_set) {
            qputenv(m_name, m_value);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, possibly after another test had set it to
    // something else.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

// An absolute XDG_CONFIG_HOME is used, with or without a slash at its end. When it is unset, empty
// or relative, the path falls back to .config in the home folder, so HOME is pointed at a made-up
// folder to make that result known.
TEST_F(DefaultsTest, DefaultFilePathFollowsXdgConfigHome)
{
    EnvGuard home("HOME");
    const QString fakeHome = m_env.filesDir() + QStringLiteral("/home");
    qputenv("HOME", fakeHome.toUtf8());
    const QString fallback = fakeHome + QStringLiteral("/.config/marbletray/defaults.json");

    struct Case
    {
        const char* what;
        // No value means that the variable is unset, which is a separate case from being set to an
        // empty text.
        std::optional<QByteArray> xdg;
        QString expected;
    };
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
        EXPECT_EQ(Defaults::defaultFilePath(), c.expected);
    }
}

// The shared store is made on first use and then kept, so a file changed behind its back goes
// unnoticed. Resetting saves what is pending and drops the store, and the next call loads the file
// anew.
TEST_F(DefaultsTest, SharedInstanceReadsTheFileAgainAfterReset)
{
    EXPECT_EQ(Defaults::instance().filePath(), path());
    Defaults::instance().setValue(QStringLiteral("shared"), 5);
    EXPECT_EQ(&Defaults::instance(), &Defaults::instance());

    Defaults::resetForTesting(); // flushes
    EXPECT_EQ(parseFile(path())["shared"], 5);

    // Written after the reset on purpose: the old store's final save would otherwise replace the 6
    // with its own 5.
    writeAll(path(), R"({"shared": 6})");
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("shared")), 6);
}

} // namespace
} // namespace marbletray
