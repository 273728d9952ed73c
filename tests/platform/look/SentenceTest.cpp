/*
 * Checks how sentences are built from a translated text and its values: outside names, own words,
 * numbers, lists of names and counted things. The first tests put a small translator of their own
 * in front, so they don't depend on the wording of the installed tables. Expected texts are built
 * with PlainText::name, so they follow whatever that function makes of a name. The counted cases
 * run as a parameterised test against the installed English and French tables.
 */
#include "platform/look/Sentence.h"

#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "support/InstalledStrings.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

/// A few texts of its own, asked before the program's tables.
class TestTable final : public QTranslator
{
public:
    explicit TestTable(QHash<QString, QString> texts)
        : m_texts(std::move(texts))
    {
        // Qt asks the translator installed last first, so these texts win over tables installed
        // earlier for as long as this object lives.
        QCoreApplication::installTranslator(this);
    }
    ~TestTable() override { QCoreApplication::removeTranslator(this); }
    // Qt holds the address of the installed object, so a copy would be installed and removed on
    // its own terms; copying is ruled out.
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

    // Looks at the id alone; context and count are ignored. An id not in the map gives a null
    // string, which makes Qt go on to the next translator.
    QString translate(const char*, const char* id, const char*, int) const override
    {
        return m_texts.value(QString::fromUtf8(id));
    }
    // The base class calls itself empty when no file was loaded, and this table never loads one.
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> m_texts;
};

// Line breaks that could fake a second paragraph, and U+202E, which turns the display direction so
// that the end of the name reads backwards.
const QString hostile = QStringLiteral("report\n\nChecked.") + QChar(0x202E) + QStringLiteral("txt.exe");

TEST(SentenceTest, AnOutsideTextGoesInAsANameAndOurOwnWordsAsTheyAre)
{
    const TestTable table({{QStringLiteral("t.open %@"), QStringLiteral("Open “%1” now?")}});
    EXPECT_EQ(Sentence::text("t.open %@", hostile),
              QStringLiteral("Open “") + PlainText::name(hostile) + QStringLiteral("” now?"));
    EXPECT_EQ(Sentence::text(QStringLiteral("t.open %@"), hostile), Sentence::text("t.open %@", hostile));
    // OwnWords marks a text as the program's own: it goes in unchanged, without PlainText::name.
    EXPECT_EQ(Sentence::text("t.open %@", OwnWords(QStringLiteral("Ctrl+Alt+X"))),
              QStringLiteral("Open “Ctrl+Alt+X” now?"));
}

TEST(SentenceTest, NumbersAreWrittenAsBefore)
{
    const TestTable table({{QStringLiteral("t.count %lld"), QStringLiteral("%1 links")},
                           {QStringLiteral("t.local %lld"), QStringLiteral("%L1 links")}});
    // The default locale is shared by the whole process. Up to the line that puts it back there
    // are only EXPECT checks, which don't leave the test early.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Zero, a negative number, one with thousands groups, and 9000000000, which doesn't fit in 32
    // bits.
    for (const qint64 n : {qint64(0), qint64(7), qint64(-3), qint64(1234567), qint64(9000000000)}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Sentence::text("t.count %lld", n), QStringLiteral("%1 links").arg(n));
        EXPECT_EQ(Sentence::text("t.local %lld", n), QStringLiteral("%L1 links").arg(n));
    }
    // %L1 groups digits as the default locale does, with dots in German; %1 would give 1234567.
    EXPECT_EQ(Sentence::text("t.local %lld", 1234567), QStringLiteral("1.234.567 links"));
    EXPECT_EQ(Sentence::text("t.count %lld", qsizetype(12)), QStringLiteral("12 links"));
    EXPECT_EQ(Sentence::text("t.count %lld", size_t(12)), QStringLiteral("12 links"));
    QLocale::setDefault(saved);

    // The program's own tables, as every count of ours reads them.
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    EXPECT_EQ(Sentence::text("wifi.channel %lld", 11), QStringLiteral("Channel 11"));
}

TEST(SentenceTest, OnePassTheLowestNumberFirst)
{
    // The first value belongs to %1 although %2 stands first in the text. The first value here is
    // itself "%2": a second pass over the result would replace it with "later", which the single
    // pass must not do.
    const TestTable table({{QStringLiteral("t.two %@ %@"), QStringLiteral("%2, then %1 and %1")}});
    // A name that looks like a placeholder stays as it is.
    EXPECT_EQ(Sentence::text("t.two %@ %@", QStringLiteral("%2"), OwnWords(QStringLiteral("later"))),
              QStringLiteral("later, then ") + PlainText::name(QStringLiteral("%2")) +
                  QStringLiteral(" and ") + PlainText::name(QStringLiteral("%2")));
    // A placeholder without a value is left standing.
    EXPECT_EQ(Sentence::text("t.two %@ %@", OwnWords(QStringLiteral("a"))),
              QStringLiteral("%2, then a and a"));
}

TEST(SentenceTest, NamesOneToALine)
{
    // The first name holds a line break of its own, so the expected text depends on each name
    // going through PlainText::name before the joining.
    const QStringList names{QStringLiteral("a\nb"), QStringLiteral("c")};
    EXPECT_EQ(Sentence::lines(names),
              PlainText::name(names[0]) + QLatin1Char('\n') + PlainText::name(names[1]));
    EXPECT_EQ(Sentence::numberedLines(names), QStringLiteral("1. ") + PlainText::name(names[0]) +
                                                  QStringLiteral("\n2. ") + PlainText::name(names[1]));
    EXPECT_EQ(Sentence::lines({}), QString());
}

TEST(SentenceTest, ANameMadeFromANameKeepsItAsItIs)
{
    // Compared with the raw text, line breaks and U+202E included, unlike Sentence::text above.
    const TestTable table({{QStringLiteral("t.copy %@"), QStringLiteral("%1 (copy)")}});
    // Stored as a name and shown as one later: set apart then, not now.
    EXPECT_EQ(Sentence::nameFrom("t.copy %@", hostile), hostile + QStringLiteral(" (copy)"));
}

// A count of things is said in the form its language gives that count: one link in the
// singular in English, none and one in French; the count as the locale writes it.
struct CountCase
{
    const char* key;
    QLocale::Language language;
    // Both picks the plural form and is written into the text.
    qint64 count;
    const char* said;
};

// googletest finds this by its argument's namespace and uses it to print a failing case, in place
// of the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.key << " " << (c.language == QLocale::French ? "fr" : "en") << " " << c.count;
}

class CountedSentenceTest : public ::testing::TestWithParam<CountCase>
{};

TEST_P(CountedSentenceTest, ACountTakesTheFormItsLanguageGivesIt)
{
    const test::InstalledStrings tables(GetParam().language);
    // Without the tables a comparison of the wording would mean nothing, so the test stops here.
    ASSERT_TRUE(tables.isInstalled());
    EXPECT_EQ(Sentence::count(GetParam().key, GetParam().count), QString::fromUtf8(GetParam().said));
}

// The counts sit at the edges of the plural rules: 0 is plural in English but singular in French,
// and 1 is singular in both. 1000 also shows the grouping, "1,000".
INSTANTIATE_TEST_SUITE_P(
    Counts, CountedSentenceTest,
    ::testing::Values(
        CountCase{"import.imported %lld", QLocale::English, 0, "0 links imported."},
        CountCase{"import.imported %lld", QLocale::English, 1, "1 link imported."},
        CountCase{"import.imported %lld", QLocale::English, 2, "2 links imported."},
        CountCase{"import.imported %lld", QLocale::English, 1000, "1,000 links imported."},
        CountCase{"import.imported %lld", QLocale::French, 0, "0 lien importé."},
        CountCase{"import.imported %lld", QLocale::French, 1, "1 lien importé."},
        CountCase{"import.imported %lld", QLocale::French, 2, "2 liens importés."},
        CountCase{"import.added %lld", QLocale::English, 1, "1 link added."},
        CountCase{"import.added %lld", QLocale::French, 1, "1 lien ajouté."},
        CountCase{"sync.summary.duplicates %lld", QLocale::English, 1, "1 group of duplicates to clean up"},
        CountCase{"sync.summary.duplicates %lld", QLocale::English, 3, "3 groups of duplicates to clean up"},
        CountCase{"sync.summary.duplicates %lld", QLocale::French, 1, "1 groupe de doublons à nettoyer"},
        CountCase{"sync.summary.duplicates %lld", QLocale::French, 3, "3 groupes de doublons à nettoyer"},
        CountCase{"cloudSync.loadSuccess %lld", QLocale::English, 1, "1 link loaded from the sync file."},
        CountCase{"cloudSync.loadSuccess %lld", QLocale::English, 12, "12 links loaded from the sync file."},
        CountCase{"cloudSync.loadSuccess %lld", QLocale::French, 1,
                  "1 lien chargé depuis le fichier de synchro."},
        CountCase{"cloudSync.loadSuccess %lld", QLocale::French, 12,
                  "12 liens chargés depuis le fichier de synchro."},
        CountCase{"edit.items %lld", QLocale::English, 1, "1 item"},
        CountCase{"edit.items %lld", QLocale::French, 2, "2 éléments"},
        CountCase{
            "import.versionWarning %lld", QLocale::French, 1,
            "Ce fichier vient d’une version plus récente ou contient des liens illisibles (1 ignoré)."}));

} // namespace
} // namespace marbletray
