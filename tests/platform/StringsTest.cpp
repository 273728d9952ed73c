/*
 * Checks that translated texts are found by key, and that the English and French tables agree with
 * each other and with the keys the model uses. The .ts sources are parsed straight from the source
 * tree, while the compiled .qm tables come from the Qt resources, and the last test compares the
 * two entry by entry. Installed translations belong to the whole application object, so each test
 * that depends on a language installs it first and the fixture puts English back afterwards.
 */
#include "platform/Strings.h"
#include "model/LinkItem.h"
#include "model/LinkItemTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// Built from the path the compiler saw, so the source tree must still be in place when the tests
// run. A relative path would be resolved against the working directory.
QString translationsDir()
{
    // The sources sit two folders above this file.
    return QFileInfo(QString::fromUtf8(__FILE__))
        .absoluteDir()
        .filePath(QStringLiteral("../../resources/translations"));
}

// id → translation of one .ts file.
QMap<QString, QString> readTs(const QString& path)
{
    QMap<QString, QString> result;
    QFile file(path);
    // A file that cannot be opened gives an empty map and no failure here; callers notice it
    // through their own checks on the keys.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QXmlStreamReader xml(&file);
    QString id;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("message"))
            id = xml.attributes().value(QLatin1String("id")).toString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("translation"))
            // An entry with plural forms: its forms, one after the other.
            result.insert(id, xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
    }
    // Malformed XML also ends the loop, so without this check a truncated map would look like a
    // complete one.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return result;
}

QStringList tableKeys()
{
    QStringList keys;
    for (const ColorEntry& entry : LinkItem::allColors())
        keys << entry.nameKey;
    for (const auto* list : {&LinkItem::groupIcons(), &LinkItem::networkIcons(), &LinkItem::noteIcons()}) {
        for (const IconEntry& entry : *list)
            keys << entry.nameKey;
    }
    keys << QStringLiteral("edit.brokenLink") << QStringLiteral("repair.message")
         << QStringLiteral("repair.prompt") << QStringLiteral("debug.enterMode")
         << QStringLiteral("debug.exitMode");
    // A name key shared by several lists is kept once, so the size counts distinct keys.
    keys.removeDuplicates();
    return keys;
}

class StringsTest : public ::testing::Test
{
protected:
    void TearDown() override { Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)); }
};

TEST_F(StringsTest, TablesAreCompiledIntoTheResources)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/marbletray_en.qm")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/marbletray_fr.qm")));
}

TEST_F(StringsTest, EnglishIsInstalledForAnyLocale)
{
    // German and the C locale must still give the English texts.
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale::c()}) {
        ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), locale));
        EXPECT_EQ(Strings::text(QStringLiteral("color.red")), QStringLiteral("Red"))
            << locale.name().toStdString();
        // qtTrId asks the translators installed on the application, so this covers lookups that
        // bypass Strings::text.
        EXPECT_EQ(qtTrId("debug.enterMode"), QStringLiteral("Enter Debug Mode"));
    }
}

TEST_F(StringsTest, FrenchGoesOnTopOfEnglish)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    const QString english = Strings::text(QStringLiteral("color.red"));
    // The Canadian territory shows that the language alone selects the French table.
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::French, QLocale::Canada)));
    EXPECT_EQ(Strings::text(QStringLiteral("color.red")), QStringLiteral("Rouge"));
    EXPECT_NE(Strings::text(QStringLiteral("color.red")), english);
    EXPECT_EQ(Strings::text(QStringLiteral("icon.globe")), QStringLiteral("Globe"));

    // Installing again for English drops the French table.
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    EXPECT_EQ(Strings::text(QStringLiteral("color.red")), english);
}

TEST_F(StringsTest, UnknownKeyComesBackAsItself)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    EXPECT_EQ(Strings::text(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
}

TEST_F(StringsTest, BothFilesHoldTheSameKeys)
{
    const QMap<QString, QString> english = readTs(translationsDir() + QStringLiteral("/marbletray_en.ts"));
    const QMap<QString, QString> french = readTs(translationsDir() + QStringLiteral("/marbletray_fr.ts"));
    ASSERT_FALSE(english.isEmpty());
    // QMap returns its keys sorted, so the order of messages in the files does not matter.
    EXPECT_EQ(english.keys(), french.keys());
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        // value() gives an empty string for an absent key, so this also names each English key
        // that French lacks.
        EXPECT_FALSE(french.value(it.key()).isEmpty()) << it.key().toStdString();
    }
}

TEST_F(StringsTest, EveryTableKeyIsTranslatedInBothLanguages)
{
    const QMap<QString, QString> english = readTs(translationsDir() + QStringLiteral("/marbletray_en.ts"));
    const QMap<QString, QString> french = readTs(translationsDir() + QStringLiteral("/marbletray_fr.ts"));
    const QStringList keys = tableKeys();
    // 110 distinct keys, the last five being those tableKeys adds by hand. Adding or removing a
    // table entry means changing this sum.
    EXPECT_EQ(keys.size(), 17 + 88 + 5);
    for (const QString& key : keys) {
        EXPECT_TRUE(english.contains(key)) << key.toStdString();
        EXPECT_TRUE(french.contains(key)) << key.toStdString();
    }

    // And the compiled tables answer for them.
    QTranslator en;
    // These translators are loaded but not installed, so the application's current language has no
    // influence on the comparison.
    QTranslator fr;
    ASSERT_TRUE(en.load(QStringLiteral(":/i18n/marbletray_en.qm")));
    ASSERT_TRUE(fr.load(QStringLiteral(":/i18n/marbletray_fr.qm")));
    for (const QString& key : keys) {
        EXPECT_EQ(en.translate(nullptr, key.toUtf8().constData()), english.value(key)) << key.toStdString();
        EXPECT_EQ(fr.translate(nullptr, key.toUtf8().constData()), french.value(key)) << key.toStdString();
    }
}

} // namespace
