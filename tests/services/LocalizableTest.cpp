/*
 * Cross-checks three things that must agree: the entries and accessors of Localizable, the English
 * and French .ts tables, and the keys written as literals in the sources under src. The tables are
 * read straight from their XML and the sources are scanned with regular expressions, so a lacking
 * text is found without running the code that would show it. Other tests resolve strings at run
 * time, with and without installed translators. Translators and the default locale belong to the
 * whole process, so the tests that depend on them first set up the state they need. The
 * parameterized suite at the end looks up the texts that take a number and checks that the number
 * is visible.
 */
#include "services/Localizable.h"

#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "support/InstalledStrings.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace marbletray {
namespace {

using Placeholder = LocalizedString::Placeholder;

QString sourceRoot()
{
    // The macro has to expand to a string literal: QStringLiteral builds its data at compile time
    // and does not accept a variable.
    return QStringLiteral(MARBLETRAY_SOURCE_DIR);
}

// id → translation of one .ts file.
QMap<QString, QString> readTs(const QString& language)
{
    const QString path =
        sourceRoot() + QStringLiteral("/resources/translations/marbletray_%1.ts").arg(language);
    QMap<QString, QString> result;
    QFile file(path);
    // A non-fatal check, because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns a map. After a failed open the caller gets a map without entries,
    // so its own checks fail too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    // Kept outside the loop because the id stands on the message element and the text in a child
    // that is read in a later pass.
    QString id;
    // readElementText stops on the end of the translation element, so the readNext of the
    // following pass skips nothing. IncludeChildElements is needed for plural entries: by default
    // a child element inside the text is an error. When an id comes twice, the later text replaces
    // the earlier one in the map.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("message"))
            id = xml.attributes().value(QLatin1String("id")).toString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("translation"))
            // An entry with plural forms: its forms, one after the other.
            result.insert(id, xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
    }
    // atEnd is also true after a parse error, so the loop ends alike for a whole and for a broken
    // file; this check tells them apart.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return result;
}

// The accessor's name by the catalogue's rule: the key without its trailing placeholder,
// split at the dots, every part after the first with a capital first letter.
QString memberName(const QString& key)
{
    // "timer.doneMessage %@" is cut at the space, split into "timer" and "doneMessage" and joined
    // as "timerDoneMessage". Only the first letter of a later part changes, so "wifi.displayAP"
    // becomes "wifiDisplayAP". split returns at least one part even for an empty key, so first()
    // has something to return.
    const QStringList parts = key.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('.'));
    QString name = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i)
        name += parts.at(i).left(1).toUpper() + parts.at(i).mid(1);
    return name;
}

// Every key written as a literal argument of qtTrId or Strings::text in the sources,
// with the files that use it.
QMap<QString, QStringList> literalKeysInSources()
{
    // Captures what stands between the quotes, with or without a QStringLiteral around it; an
    // escaped quote does not end the key, and the call may break over lines after its parenthesis.
    // A key passed in a variable is not seen. The raw string needs its own delimiter because the
    // pattern contains a parenthesis followed by a quote, which would end a plain one.
    static const QRegularExpression call(QStringLiteral(
        R"re((?:qtTrId|Strings::text|Sentence::text|Sentence::count|Sentence::nameFrom)\(\s*(?:QStringLiteral\(\s*)?"((?:[^"\\\n]|\\.)*)")re"));
    QMap<QString, QStringList> keys;
    const QString root = QDir::cleanPath(sourceRoot() + QStringLiteral("/src"));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // The first use of a key creates its list; a file that uses the key twice is listed twice.
        for (const QRegularExpressionMatch& match : call.globalMatch(text))
            keys[match.captured(1)] << QDir(root).relativeFilePath(path);
    }
    return keys;
}

// Removes our installed string tables for the life of the guard.
class NoTables
{
public:
    NoTables()
    {
        // The translators are recognised by this object name and by being direct children of the
        // application; ones with another name or parent stay installed. findChildren returns a
        // separate list, so deleting the children while walking it does not disturb the loop.
        const QList<QTranslator*> installed = QCoreApplication::instance()->findChildren<QTranslator*>(
            QStringLiteral("marbletrayStrings"), Qt::FindDirectChildrenOnly);
        for (QTranslator* translator : installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // Nothing is installed again here; a test that needs texts has to install its own tables.
    ~NoTables() = default;
    NoTables(const NoTables&) = delete;
    NoTables& operator=(const NoTables&) = delete;
};

TEST(LocalizableTest, TheListHoldsTheCatalogueKeysInOrder)
{
    const std::vector<Localizable::Entry>& entries = Localizable::entries();
    // Together with the next count this pins the catalogue: 86 entries, 78 of them without an
    // argument, which leaves 8 that take one. Adding or dropping a key means changing these
    // numbers, and the group count below when the key brings a new first part.
    ASSERT_EQ(entries.size(), 86u);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const Localizable::Entry& e) { return e.placeholder == Placeholder::Plain; }),
              78);
    // strcmp compares bytes, so the order is the same under each locale, with capitals before
    // small letters.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return std::strcmp(a.key, b.key) < 0; }));
    QSet<QString> groups;
    for (const Localizable::Entry& entry : entries) {
        SCOPED_TRACE(entry.key);
        const QString key = QString::fromLatin1(entry.key);
        // The group is the part before the first dot: "settings.tab.about" counts for "settings".
        groups.insert(key.section(QLatin1Char('.'), 0, 0));
        EXPECT_EQ(QString::fromLatin1(entry.name), memberName(key));
        // Text and 64-bit values carry their placeholder after a space; 32-bit ones none.
        const Placeholder expected = key.endsWith(QLatin1String(" %@"))     ? Placeholder::Text
                                     : key.endsWith(QLatin1String(" %lld")) ? Placeholder::Int64
                                                                            : entry.placeholder;
        // A key that ends in neither " %@" nor " %lld" is compared with its own placeholder here
        // and passes. The two checks below cover that case: a key with a percent sign may be
        // neither Plain nor Int32. A 32-bit entry thus shows nothing in its key, as with
        // "import.duplicatesDetected".
        EXPECT_EQ(entry.placeholder, expected);
        EXPECT_FALSE(key.contains(QLatin1Char('%')) && entry.placeholder == Placeholder::Plain);
        EXPECT_FALSE(key.contains(QLatin1Char('%')) && entry.placeholder == Placeholder::Int32);
    }
    EXPECT_EQ(groups.size(), 11);
}

TEST(LocalizableTest, EveryCatalogueKeyIsTranslatedInBothTables)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
        const QMap<QString, QString> table = readTs(language);
        QStringList missing;
        QStringList wrongArguments;
        for (const Localizable::Entry& entry : Localizable::entries()) {
            const QString key = QString::fromLatin1(entry.key);
            // value() gives an empty string for an unknown id, so an absent entry and an empty
            // translation are reported alike.
            const QString text = table.value(key);
            if (text.isEmpty()) {
                missing << key;
                continue;
            }
            // The key's own placeholder becomes Qt's %1 in the translated text. An entry takes one
            // argument at most, so a %2 would stay visible to the user.
            const int arguments = entry.placeholder == Placeholder::Plain ? 0 : 1;
            if (text.count(QStringLiteral("%1")) != arguments || text.contains(QStringLiteral("%2")))
                wrongArguments << key;
        }
        EXPECT_TRUE(missing.isEmpty())
            << language.toStdString() << " table lacks: " << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(wrongArguments.isEmpty())
            << language.toStdString()
            << " texts with a wrong %1 count: " << wrongArguments.join(QStringLiteral(", ")).toStdString();
    }
}

// Parses the XML itself instead of calling readTs, whose map keeps one text for an id and would
// hide the repeat.
TEST(LocalizableTest, EachKeyIsTranslatedOnceInEachTable)
{
    // lrelease keeps the first of two messages of one id and warns: the second text is dead.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
        const QString path =
            sourceRoot() + QStringLiteral("/resources/translations/marbletray_%1.ts").arg(language);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QXmlStreamReader xml(&file);
        QSet<QString> seen;
        QStringList repeated;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("message")) {
                const QString id = xml.attributes().value(QLatin1String("id")).toString();
                if (seen.contains(id))
                    repeated << id;
                seen.insert(id);
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // Without this floor a table in which no message was recognised would pass, having no
        // repeats. It lies above the 86 catalogue entries because the tables also hold keys that
        // the sources use directly.
        EXPECT_GT(seen.size(), 100);
        EXPECT_TRUE(repeated.isEmpty())
            << language.toStdString()
            << " table repeats: " << repeated.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(LocalizableTest, NoTextSpeaksOfAnotherPlatform)
{
    // Keys are Ctrl, Alt and Super here; the menu lives in the tray.
    static const QRegularExpression foreign(
        QStringLiteral("[⌘⌥⌃]|\\bmenu bar\\b|\\bmenu-bar\\b|\\bFinder\\b|\\bDock\\b|\\biCloud\\b|\\bmacOS\\b|"
                       "barre des menus"),
        QRegularExpression::CaseInsensitiveOption);
    // The English words count only as whole words but in any case: "dock" is found, "docked" is
    // not. The key signs need no word boundary, since they are not word characters.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
        const QMap<QString, QString> table = readTs(language);
        QStringList found;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (foreign.match(it.value()).hasMatch())
                found << it.key() + QStringLiteral(": ") + it.value();
        }
        EXPECT_TRUE(found.isEmpty()) << language.toStdString() << ": "
                                     << found.join(QStringLiteral("; ")).toStdString();
    }
    // Texts written in the sources (tool tips of the style buttons).
    static const QRegularExpression shownLiteral(
        QStringLiteral(R"re(QStringLiteral\("([^"]*[⌘⌥⌃][^"]*)"\))re"));
    // Only string literals with one of the three key signs are gathered from the sources; the
    // words searched for in the tables are not looked for here.
    QStringList literals;
    QDirIterator it(sourceRoot() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch& match :
             shownLiteral.globalMatch(QString::fromUtf8(file.readAll())))
            literals << QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + match.captured(1);
    }
    EXPECT_TRUE(literals.isEmpty()) << literals.join(QStringLiteral("; ")).toStdString();
}

TEST(LocalizableTest, EveryLiteralKeyInTheSourcesIsInBothTables)
{
    const QMap<QString, QStringList> used = literalKeysInSources();
    // The scan sees the calls (a sample of known ones).
    ASSERT_TRUE(used.contains(QStringLiteral("debug.enterMode")));
    ASSERT_TRUE(used.contains(QStringLiteral("timer.doneMessage %@")));
    ASSERT_TRUE(used.contains(QStringLiteral("about.version %@")));

    for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
        const QMap<QString, QString> table = readTs(language);
        QStringList missing;
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            // The id is the whole literal with its placeholder: "about.version %@" is looked up,
            // not "about.version". Key and file list go into the message with a single arg call,
            // so a percent sequence inside a key is not taken for the place of the file list.
            if (table.value(it.key()).isEmpty())
                missing << QStringLiteral("\"%1\" (%2)").arg(it.key(), it.value().join(QStringLiteral(", ")));
        }
        EXPECT_TRUE(missing.isEmpty())
            << language.toStdString() << " table lacks " << missing.size()
            << " key(s) used in src/: " << missing.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(LocalizableTest, StringsCarryKeyTableDefaultAndArgument)
{
    struct Case
    {
        LocalizedString string;
        const char* key;
        const char* defaultValue;
        QVariantList args;
    };
    // Where there is an argument, the default is the bare printf placeholder; otherwise it is the
    // key itself. An empty text is still an argument: timerDoneMessage(QString()) carries a list
    // with one empty string, not an empty list.
    const std::vector<Case> cases{
        {Localizable::syncRemoved(3), "sync.removed %lld", "%lld", {QVariant(qint64(3))}},
        {Localizable::importDuplicatesDetected(7), "import.duplicatesDetected", "%d", {QVariant(qint32(7))}},
        {Localizable::timerDoneMessage(QString()), "timer.doneMessage %@", "%@", {QVariant(QString())}},
        {Localizable::menuColored(), "menu.colored", "menu.colored", {}},
        {Localizable::settingsTabAbout(), "settings.tab.about", "settings.tab.about", {}},
        {Localizable::wifiDisplayAP(), "wifi.displayAP", "wifi.displayAP", {}},
        {Localizable::iconForkknife(), "icon.forkknife", "icon.forkknife", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.string.key, QString::fromLatin1(c.key));
        EXPECT_EQ(c.string.defaultValue, QString::fromLatin1(c.defaultValue));
        EXPECT_EQ(c.string.table, QStringLiteral("Localizable"));
        EXPECT_EQ(c.string.args, c.args);
    }
}

TEST(LocalizableTest, AMissingEntryResolvesToItsDefault)
{
    // Has to come before the first resolved(), which would otherwise find a text left installed by
    // an earlier test.
    NoTables none;
    EXPECT_EQ(Localizable::syncRemoved(3).resolved(), QStringLiteral("3"));
    // Lies below the 32-bit minimum of -2147483648, so it comes out whole only if the value stays
    // 64 bits wide all the way.
    EXPECT_EQ(Localizable::syncRemoved(-9000000000).resolved(), QStringLiteral("-9000000000"));
    EXPECT_EQ(Localizable::importDuplicatesDetected(12).resolved(), QStringLiteral("12"));
    EXPECT_EQ(Localizable::timerDoneMessage(QString()).resolved(), QString());
    // With no sentence around it the value is expected bare, markup characters included. With a
    // table installed, the next test expects it to be set in through PlainText::name.
    EXPECT_EQ(Localizable::editCreated(QStringLiteral("<b>today</b>")).resolved(),
              QStringLiteral("<b>today</b>"));
    EXPECT_EQ(Localizable::menuColored().resolved(), QStringLiteral("menu.colored"));
}

TEST(LocalizableTest, AnEntryResolvesWithItsArgument)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    EXPECT_EQ(Localizable::syncRemoved(3).resolved(), qtTrId("sync.removed %lld").arg(3));
    // "3" is what the default would give, so this shows that the text came from the table.
    EXPECT_NE(Localizable::syncRemoved(3).resolved(), QStringLiteral("3"));
    // A text value may come from anywhere: it is set in as a name.
    EXPECT_EQ(Localizable::timerDoneMessage(QStringLiteral("5 min")).resolved(),
              QStringLiteral("Your ") + PlainText::name(QStringLiteral("5 min")) +
                  QStringLiteral(" timer has finished."));
    EXPECT_EQ(Localizable::wifiChannel(11).resolved(), QStringLiteral("Channel 11"));
    EXPECT_EQ(Localizable::settingsTabAbout().resolved(), QStringLiteral("About"));

    // The second install has to take the place of the English texts in the same application; the
    // same accessors must then answer in French.
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::French)));
    EXPECT_EQ(Localizable::settingsTabAbout().resolved(), QStringLiteral("À propos"));
    EXPECT_EQ(Localizable::wifiChannel(6).resolved(), QStringLiteral("Canal 6"));
}

TEST(LocalizableTest, EachStringTakesTheLocaleOfItsMaking)
{
    // A default-constructed QLocale copies the current default, so it must be made before the
    // first setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The string is made while English is the default and checked after the change to French: the
    // locale has to be taken when the accessor is called, not when the string is read.
    const LocalizedString earlier = Localizable::timerTitle();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const LocalizedString later = Localizable::timerTitle();
    // Put back before the checks, which read only the two strings, so later tests find the default
    // they started with.
    QLocale::setDefault(saved);
    EXPECT_EQ(earlier.locale.language(), QLocale::English);
    EXPECT_EQ(later.locale.language(), QLocale::French);
    EXPECT_EQ(earlier.key, later.key);
}

// Every call of qtTrId (or of Sentence, which fills the key's text) in the sources with its
// literal key and, when given to qtTrId or Sentence::count, its count argument (the text
// after the key's comma).
struct KeyCall
{
    QString key;
    bool withCount = false;
    // Relative to src; used only to name the place in a failure message.
    QString file;
};

std::vector<KeyCall> keyCallsInSources()
{
    // Group 1 is the function, 2 the optional QStringLiteral wrapper, 3 the key and 4 a comma
    // after it. The conditional on group 2 consumes the wrapper's closing parenthesis: in
    // Sentence::count(QStringLiteral("k"), n) the comma is reached only after it. In
    // qtTrId("k").arg(3) no comma follows the key, so group 4 stays empty.
    static const QRegularExpression call(QStringLiteral(
        R"re((qtTrId|Strings::text|Sentence::text|Sentence::count|Sentence::nameFrom)\(\s*(QStringLiteral\(\s*)?"((?:[^"\\\n]|\\.)*)"(?(2)\s*\))\s*(,)?)re"));
    // One element for each call, not for each key as in literalKeysInSources: the same key may be
    // called with a count in one place and without one in another.
    std::vector<KeyCall> calls;
    const QString root = QDir::cleanPath(sourceRoot() + QStringLiteral("/src"));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : call.globalMatch(text))
            calls.push_back({match.captured(3),
                             (match.captured(1) == QLatin1String("qtTrId") ||
                              match.captured(1) == QLatin1String("Sentence::count")) &&
                                 !match.captured(4).isEmpty(),
                             QDir(root).relativeFilePath(path)});
    }
    return calls;
}

// A printf placeholder of a key, or one of Qt's that was not filled in.
const QRegularExpression& unfilledPlaceholder()
{
    // Matches %lld, %ld, %d, %@, %n, %Ln and a percent sign followed by a digit. A percent sign at
    // the end of a text or before a space does not match, so "50 %" is accepted.
    static const QRegularExpression placeholder(QStringLiteral("%(?:lld|ld|d|@|L?n|\\d)"));
    return placeholder;
}

class NumberedTexts : public ::testing::TestWithParam<QLocale::Language>
{
};

TEST_P(NumberedTexts, EveryTextWithANumberShowsTheNumber)
{
    // Has to live as long as the loop below, since each qtTrId call looks its text up in the
    // translators installed at that moment.
    test::InstalledStrings tables(GetParam());
    // Without a table qtTrId returns the id itself, and every numbered key would be reported as
    // wrong.
    ASSERT_TRUE(tables.isInstalled());
    const std::vector<KeyCall> calls = keyCallsInSources();
    ASSERT_GT(calls.size(), 100u);
    QStringList wrong;
    int numbered = 0;
    for (const KeyCall& call : calls) {
        const QByteArray key = call.key.toUtf8();
        if (call.withCount) {
            // A count given to qtTrId picks a plural form: each count must find one.
            ++numbered;
            // English and French differ at 0, which French treats as singular. The number is
            // looked for as the default locale writes it, so 1000 may need a group separator. A
            // singular form that spells the number out, such as "one file", is reported.
            for (int n : {0, 1, 2, 3, 5, 21, 1000}) {
                const QString shown = qtTrId(key.constData(), n);
                if (shown == call.key || unfilledPlaceholder().match(shown).hasMatch() ||
                    !shown.contains(QLocale().toString(n)))
                    wrong << QStringLiteral("%1 (%2) with %3 reads \"%4\"").arg(call.key, call.file).arg(n).arg(shown);
            }
            continue;
        }
        // Passes over keys without a placeholder and those ending in a text placeholder, such as
        // "update.available.message %@ %@".
        if (!call.key.contains(QLatin1Char('%')) || call.key.endsWith(QLatin1String("%@")))
            continue;
        // A key with number placeholders is shown with a number set into each: its text must
        // take them all.
        ++numbered;
        QString shown = qtTrId(key.constData());
        // Each percent sign in the key stands for one argument. arg fills the lowest-numbered
        // place first, so repeated calls fill %1, then %2. A text with more places than its key
        // keeps one, which unfilledPlaceholder finds.
        for (qsizetype placeholders = call.key.count(QLatin1Char('%')); placeholders > 0; --placeholders)
            shown = shown.arg(qint64(4711));
        if (shown == call.key || unfilledPlaceholder().match(shown).hasMatch() ||
            !shown.contains(QStringLiteral("4711")))
            wrong << QStringLiteral("%1 (%2) reads \"%3\"").arg(call.key, call.file, shown);
    }
    // Guards the scan: if the pattern stopped recognising numbered calls, the list of wrong texts
    // would be empty as well.
    EXPECT_GT(numbered, 10);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LocalizableTest, NumberedTexts, ::testing::ValuesIn(test::tableLanguages),
                         test::languageName);

} // namespace
} // namespace marbletray
