/*
 * Pins down the fixed tables behind LinkItem: the colour palette in its two rows and flat form,
 * and the icon lists for groups, network links and notes. The icon tests all run over listCases,
 * which holds an accessor and the expected size and ends for each list, so a change to a list has
 * to be matched there. Colour tests compare table entries with Palette, partly under a switched
 * application palette that AppearanceGuard puts back afterwards. The last test calls two accessors
 * from several threads and expects one shared object from each.
 */
#include "model/LinkItemTables.h"
#include "model/LinkItem.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>

using namespace marbletray;

namespace {

// Switches the application palette to a dark or light window for the life of the guard.
class AppearanceGuard
{
public:
    // The current palette is copied before anything changes, and only the window colour is
    // replaced. The tests expect Palette::isDark() to follow it: 30 per channel counts as dark,
    // 236 as light.
    explicit AppearanceGuard(bool dark)
        : m_saved(QGuiApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
        QGuiApplication::setPalette(palette);
    }
    // Runs on early return too, so a failed assertion inside a guarded block does not leave later
    // tests with the wrong appearance.
    ~AppearanceGuard() { QGuiApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

struct ListCase
{
    const char* name;
    // A pointer to the accessor and not the list itself, so a table is first asked for when a test
    // runs and not during static initialisation.
    const std::vector<IconEntry>& (*list)();
    size_t count;
    const char* defaultSymbol;
    IconEntry first;
    IconEntry last;
};

// The first entry must carry the default symbol of its list, so a new icon must not be put in
// front of it. Adding one at the end changes both the count and the last entry here.
const ListCase listCases[] = {
    {"group",
     &LinkItem::groupIcons,
     80,
     LinkItem::defaultGroupIcon,
     {QStringLiteral("icon.folder"), QStringLiteral("folder.fill")},
     {QStringLiteral("icon.key"), QStringLiteral("key.fill")}},
    {"network",
     &LinkItem::networkIcons,
     8,
     LinkItem::defaultNetworkIcon,
     {QStringLiteral("icon.networkDrive"), QStringLiteral("externaldrive.connected.to.line.below.fill")},
     {QStringLiteral("icon.externaldrive"), QStringLiteral("externaldrive.fill")}},
    {"note",
     &LinkItem::noteIcons,
     5,
     LinkItem::defaultNoteIcon,
     {QStringLiteral("icon.note"), QStringLiteral("note.text")},
     {QStringLiteral("icon.list"), QStringLiteral("list.bullet.rectangle.fill")}},
};

} // namespace

// The order matters as well as the content. Each display name key is the colour key with "color."
// in front, for example "color.red".
TEST(LinkItemTablesTest, PaletteKeysInOrder)
{
    const QStringList expected{
        QStringLiteral("red"),      QStringLiteral("orange"),     QStringLiteral("yellow"),
        QStringLiteral("green"),    QStringLiteral("cyan"),       QStringLiteral("blue"),
        QStringLiteral("purple"),   QStringLiteral("pink"),       QStringLiteral("gray"),
        QStringLiteral("pureRed"),  QStringLiteral("pureYellow"), QStringLiteral("pureGreen"),
        QStringLiteral("pureCyan"), QStringLiteral("pureBlue"),   QStringLiteral("pureMagenta"),
        QStringLiteral("black"),    QStringLiteral("white")};
    const std::vector<ColorEntry> all = LinkItem::allColors();
    // Stops the test on a size mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(all.size(), size_t(expected.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, expected[qsizetype(i)]);
        EXPECT_EQ(all[i].nameKey, QStringLiteral("color.") + expected[qsizetype(i)]);
    }
}

TEST(LinkItemTablesTest, PaletteRowsAndFlatListAgree)
{
    const auto& rows = LinkItem::availableColors();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 9u);
    EXPECT_EQ(rows[1].size(), 8u);
    const std::vector<ColorEntry> all = LinkItem::allColors();
    // Runs on across both rows: the first row covers indexes 0 to 8, so pureRed, which opens the
    // second, is expected at index 9.
    size_t i = 0;
    for (const auto& row : rows) {
        for (const ColorEntry& entry : row) {
            EXPECT_EQ(all[i].key, entry.key);
            EXPECT_EQ(all[i].color(), entry.color());
            ++i;
        }
    }
    // Row 1 follows the appearance except pink; row 2 is fixed.
    for (const ColorEntry& entry : rows[0])
        EXPECT_EQ(entry.systemColor.has_value(), entry.key != QLatin1String("pink"))
            << entry.key.toStdString();
    for (const ColorEntry& entry : rows[1])
        EXPECT_FALSE(entry.systemColor.has_value()) << entry.key.toStdString();
}

// Covers the entries without a system colour: pink from the first row and the whole second row.
// Pink's components 1.0, 0.2 and 0.6 become 255, 51 and 153.
TEST(LinkItemTablesTest, FixedColoursHaveTheirComponents)
{
    const struct
    {
        const char* key;
        QColor color;
    } cases[] = {
        {"pink", QColor::fromRgbF(1.0f, 0.2f, 0.6f)},
        {"pureRed", QColor(255, 0, 0)},
        {"pureYellow", QColor(255, 255, 0)},
        {"pureGreen", QColor(0, 255, 0)},
        {"pureCyan", QColor(0, 255, 255)},
        {"pureBlue", QColor(0, 0, 255)},
        {"pureMagenta", QColor(255, 0, 255)},
        {"black", QColor(0, 0, 0)},
        {"white", QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const auto color = LinkItem::colorForKey(QString::fromLatin1(c.key));
        ASSERT_TRUE(color.has_value()) << c.key;
        EXPECT_EQ(color->rgba(), c.color.rgba()) << c.key;
    }
}

// Each guard lives in its own block, so the light palette is undone before the dark one is set.
// The light results are kept outside the blocks for comparison with the dark ones.
TEST(LinkItemTablesTest, PinkIsFixedAndRedFollowsTheAppearance)
{
    std::optional<QColor> lightPink;
    std::optional<QColor> lightRed;
    {
        AppearanceGuard light(false);
        // Confirms that the switch took effect; without it the colour checks below would prove
        // nothing.
        ASSERT_FALSE(Palette::isDark());
        lightPink = LinkItem::colorForKey(QStringLiteral("pink"));
        lightRed = LinkItem::colorForKey(QStringLiteral("red"));
        // Names the appearance explicitly, so the expected value does not depend on the palette
        // that the lookup itself has to consult.
        EXPECT_EQ(lightRed, Palette::system(Palette::SystemColor::Red, false));
    }
    {
        AppearanceGuard dark(true);
        ASSERT_TRUE(Palette::isDark());
        EXPECT_EQ(LinkItem::colorForKey(QStringLiteral("pink")), lightPink);
        const auto darkRed = LinkItem::colorForKey(QStringLiteral("red"));
        EXPECT_EQ(darkRed, Palette::system(Palette::SystemColor::Red, true));
        // Makes sure the two appearances really differ, as the checks above would also pass with
        // one red for both.
        EXPECT_NE(darkRed, lightRed);
    }
    EXPECT_EQ(lightPink->rgba(), QColor::fromRgbF(1.0f, 0.2f, 0.6f).rgba());
}

TEST(LinkItemTablesTest, IconListsHaveTheirSizesAndEnds)
{
    for (const ListCase& c : listCases) {
        const std::vector<IconEntry>& list = c.list();
        // Must stop the test on failure: front() and back() need a non-empty list, which a match
        // with these non-zero counts guarantees.
        ASSERT_EQ(list.size(), c.count) << c.name;
        EXPECT_EQ(list.front().nameKey, c.first.nameKey) << c.name;
        EXPECT_EQ(list.front().symbol, c.first.symbol) << c.name;
        EXPECT_EQ(list.back().nameKey, c.last.nameKey) << c.name;
        EXPECT_EQ(list.back().symbol, c.last.symbol) << c.name;
        EXPECT_EQ(list.front().symbol, QString::fromLatin1(c.defaultSymbol)) << c.name;
    }
}

// The sets start empty for each list, because a symbol or key may appear again in another list.
// Each entry is looked up before it is inserted, otherwise it would match itself.
TEST(LinkItemTablesTest, EachListHoldsEachSymbolAndKeyOnce)
{
    for (const ListCase& c : listCases) {
        QSet<QString> symbols;
        QSet<QString> keys;
        for (const IconEntry& entry : c.list()) {
            EXPECT_FALSE(symbols.contains(entry.symbol)) << c.name << ": " << entry.symbol.toStdString();
            EXPECT_FALSE(keys.contains(entry.nameKey)) << c.name << ": " << entry.nameKey.toStdString();
            EXPECT_TRUE(entry.nameKey.startsWith(QLatin1String("icon."))) << entry.nameKey.toStdString();
            symbols.insert(entry.symbol);
            keys.insert(entry.nameKey);
        }
    }
}

// One map is carried across the lists. A key is not repeated within a list, as the test above
// checks, so each hit here is a repeat from an earlier list; a key in all three would count twice.
TEST(LinkItemTablesTest, SharedNameKeysMeanTheSameSymbol)
{
    QHash<QString, QString> symbolOfKey;
    int shared = 0;
    for (const ListCase& c : listCases) {
        for (const IconEntry& entry : c.list()) {
            // The iterator is used up before the insert below, which may invalidate it.
            const auto it = symbolOfKey.constFind(entry.nameKey);
            if (it != symbolOfKey.constEnd()) {
                EXPECT_EQ(*it, entry.symbol) << entry.nameKey.toStdString();
                ++shared;
            }
            symbolOfKey.insert(entry.nameKey, entry.symbol);
        }
    }
    // server, cloud, at, lock (group and network) and document (group and note).
    EXPECT_EQ(shared, 5);
}

// Two separate demands: the name must be known to Symbols, and its drawing must leave at least one
// visible pixel.
TEST(LinkItemTablesTest, EverySymbolIsDrawable)
{
    for (const ListCase& c : listCases) {
        for (const IconEntry& entry : c.list()) {
            EXPECT_TRUE(Symbols::contains(entry.symbol)) << entry.symbol.toStdString();
            const QImage image = Symbols::image(entry.symbol, 16, Qt::black);
            bool anyInk = false;
            for (int y = 0; y < image.height() && !anyInk; ++y)
                for (int x = 0; x < image.width() && !anyInk; ++x)
                    anyInk = qAlpha(image.pixel(x, y)) > 0;
            EXPECT_TRUE(anyInk) << entry.symbol.toStdString();
        }
    }
}

TEST(LinkItemTablesTest, TablesAreBuiltOnceAcrossThreads)
{
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never moves. That is why no lock is needed.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&seen, i] {
            seen[i] = (i % 2 == 0) ? static_cast<const void*>(&LinkItem::groupIcons())
                                   : static_cast<const void*>(&LinkItem::availableColors());
        });
    }
    // Joining before the results are read makes the writes visible here, and destroying a thread
    // that is still joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        const void* expected = (i % 2 == 0) ? static_cast<const void*>(&LinkItem::groupIcons())
                                            : static_cast<const void*>(&LinkItem::availableColors());
        EXPECT_EQ(seen[i], expected);
    }
}
