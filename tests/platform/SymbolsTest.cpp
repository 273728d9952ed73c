/*
 * Follows a symbol name through its steps: the name maps to a ligature text, the icon font shapes
 * that text into one glyph, and the glyph is painted as an image in a given tint. The names come
 * from the icon lists of the model, the fallback and a list kept by hand, so a symbol missing from
 * the mapping fails here. Images are judged by counting pixels or by comparing them with each
 * other, with no stored reference pictures. The remaining tests cover unknown names, unusual sizes
 * and ratios, and drawing from several threads.
 */
#include "platform/Symbols.h"
#include "model/LinkItem.h"
#include "model/LinkItemTables.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <thread>

using namespace marbletray;

namespace {

// Names drawn by the application outside the icon lists.
const QStringList extraNames{QStringLiteral("doc"),
                             QStringLiteral("folder"),
                             QStringLiteral("globe"),
                             QStringLiteral("ant.fill"),
                             QStringLiteral("externaldrive.connected.to.line.below.fill"),
                             QStringLiteral("chevron.right"),
                             QStringLiteral("power"),
                             QStringLiteral("trash"),
                             QStringLiteral("link"),
                             QStringLiteral("link.circle.fill"),
                             QStringLiteral("command"),
                             QStringLiteral("sparkle"),
                             QStringLiteral("doc.fill"),
                             QStringLiteral("keyboard"),
                             QStringLiteral("arrow.up.arrow.down.square"),
                             QStringLiteral("menubar.rectangle"),
                             QStringLiteral("square.grid.2x2"),
                             QStringLiteral("cup.and.saucer.fill"),
                             QStringLiteral("timer"),
                             QStringLiteral("slider.horizontal.3"),
                             QStringLiteral("stop.circle.fill"),
                             QStringLiteral("arrowtriangle.up.fill"),
                             QStringLiteral("doc.richtext"),
                             QStringLiteral("photo"),
                             QStringLiteral("doc.plaintext"),
                             QStringLiteral("doc.on.doc"),
                             QStringLiteral("doc.text"),
                             QStringLiteral("square.on.square"),
                             QStringLiteral("arrow.right.circle.fill"),
                             QStringLiteral("line.3.horizontal"),
                             QStringLiteral("chevron.up"),
                             QStringLiteral("chevron.down"),
                             QStringLiteral("arrow.left.to.line"),
                             QStringLiteral("arrow.right.to.line"),
                             QStringLiteral("arrow.right"),
                             QStringLiteral("arrow.uturn.left"),
                             QStringLiteral("folder.badge.questionmark"),
                             QStringLiteral("pencil"),
                             QStringLiteral("arrowtriangle.down.fill"),
                             QStringLiteral("exclamationmark.circle.fill"),
                             QStringLiteral("exclamationmark.triangle.fill"),
                             QStringLiteral("checkmark.circle.fill"),
                             QStringLiteral("plus"),
                             QStringLiteral("gearshape"),
                             QStringLiteral("list.clipboard"),
                             QStringLiteral("doc.on.clipboard"),
                             QStringLiteral("clock"),
                             QStringLiteral("calendar.badge.exclamationmark"),
                             QStringLiteral("wifi"),
                             QStringLiteral("sun.max.fill"),
                             QStringLiteral("sun.min.fill"),
                             QStringLiteral("moon.fill"),
                             QStringLiteral("cloud.sun.fill"),
                             QStringLiteral("cloud.moon.fill"),
                             QStringLiteral("cloud.fog.fill"),
                             QStringLiteral("cloud.drizzle.fill"),
                             QStringLiteral("cloud.rain.fill"),
                             QStringLiteral("cloud.heavyrain.fill"),
                             QStringLiteral("cloud.sleet.fill"),
                             QStringLiteral("cloud.snow.fill"),
                             QStringLiteral("cloud.bolt.rain.fill"),
                             QStringLiteral("info.circle"),
                             QStringLiteral("icloud"),
                             QStringLiteral("icloud.slash"),
                             QStringLiteral("archivebox"),
                             QStringLiteral("arrow.up.circle"),
                             QStringLiteral("arrow.down.circle"),
                             QStringLiteral("arrow.triangle.merge"),
                             QStringLiteral("square.and.arrow.up"),
                             QStringLiteral("square.and.arrow.down"),
                             QStringLiteral("paperplane.fill"),
                             QStringLiteral("cpu"),
                             QStringLiteral("circle")};

// Gathers the names that the mapping, ligature and tint tests walk through. A symbol drawn outside
// the icon lists is covered only if it is added to extraNames.
QStringList allSymbolNames()
{
    QStringList names = extraNames;
    names << Symbols::fallbackName();
    for (const auto* list : {&LinkItem::groupIcons(), &LinkItem::networkIcons(), &LinkItem::noteIcons()}) {
        for (const IconEntry& entry : *list)
            names << entry.symbol;
    }
    // The fallback and the icon lists may repeat names from extraNames; each name needs testing
    // once.
    names.removeDuplicates();
    return names;
}

struct Coverage
{
    int opaque = 0;    // pixels with any alpha
    int offColour = 0; // opaque pixels whose colour is not the tint
};

// Counts the painted pixels of an image and those among them that stray from the tint. A blank
// image gives zero for both, so a caller must check opaque as well before trusting a zero
// offColour.
Coverage coverage(const QImage& image, const QColor& tint)
{
    Coverage result;
    // This format stores colour that is not multiplied by alpha, so a half-transparent edge pixel
    // still reads as the full tint.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++result.opaque;
            // Faint edge pixels count as opaque but are not judged by colour. Where colour was
            // stored multiplied by alpha, rounding spoils it: at alpha 10 one step is about 25
            // levels, at alpha 129 only about 2. The tolerance is 8 per channel, so a tint with
            // red 32 accepts 24 to 40.
            if (c.alpha() > 128 &&
                (std::abs(c.red() - tint.red()) > 8 || std::abs(c.green() - tint.green()) > 8 ||
                 std::abs(c.blue() - tint.blue()) > 8))
                ++result.offColour;
        }
    }
    return result;
}

// How many glyphs the icon font shapes `text` into (a ligature is one).
int glyphCount(const QString& family, const QString& text)
{
    QFont font(family);
    font.setPixelSize(24);
    // Without this, Qt could take characters the icon font lacks from another font, and their
    // glyphs would be counted as if the icon font had them.
    font.setStyleStrategy(QFont::NoFontMerging);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The layout yields glyph runs only for text placed in a line, so one line must be created
    // between beginLayout and endLayout.
    layout.createLine();
    layout.endLayout();
    int count = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // The text may be split into several runs, so the glyphs of all runs are added up. Empty text
    // gives 0, which fails a check for exactly one glyph.
    for (const QGlyphRun& run : runs)
        count += int(run.glyphIndexes().size());
    return count;
}

} // namespace

TEST(SymbolsTest, EveryNameTheApplicationUsesIsKnown)
{
    for (const QString& name : allSymbolNames()) {
        EXPECT_TRUE(Symbols::contains(name)) << name.toStdString();
        EXPECT_FALSE(Symbols::glyphFor(name).isEmpty()) << name.toStdString();
    }
    EXPECT_FALSE(Symbols::contains(QStringLiteral("no.such.symbol")));
    // Names are case-sensitive: folder.fill is a symbol, but this spelling is not.
    EXPECT_FALSE(Symbols::contains(QStringLiteral("Folder.fill")));
    // glyphFor reports an unknown name with an empty text; the fallback is substituted only when
    // an image is drawn.
    EXPECT_TRUE(Symbols::glyphFor(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(SymbolsTest, EveryLigatureIsOneGlyphOfTheIconFont)
{
    const QString path =
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    const int id = QFontDatabase::addApplicationFont(path);
    // addApplicationFont returns -1 when the file cannot be loaded. The font is a system package,
    // so its absence skips the test instead of failing it.
    if (id < 0)
        GTEST_SKIP() << "the Material Icons font is not installed";
    // value(0) gives an empty string if the font reports no family, where indexing an empty list
    // would be invalid.
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    ASSERT_FALSE(family.isEmpty());
    // The check itself tells a ligature from plain text.
    EXPECT_GT(glyphCount(family, QStringLiteral("notaligature")), 1);
    for (const QString& name : allSymbolNames())
        EXPECT_EQ(glyphCount(family, Symbols::glyphFor(name)), 1)
            << name.toStdString() << " -> " << Symbols::glyphFor(name).toStdString();
}

// Two entries of one list must not look alike, or the user could not tell them apart. The same
// glyph may appear in different lists, because the set starts empty for each one.
TEST(SymbolsTest, IconListsShowDifferentGlyphs)
{
    for (const auto* list : {&LinkItem::groupIcons(), &LinkItem::networkIcons(), &LinkItem::noteIcons()}) {
        QSet<QString> glyphs;
        for (const IconEntry& entry : *list)
            glyphs.insert(Symbols::glyphFor(entry.symbol));
        // A set drops repeats, so three entries of which two share a glyph would give 2 against 3.
        // Entries without a glyph collapse in the same way.
        EXPECT_EQ(glyphs.size(), qsizetype(list->size()));
    }
}

TEST(SymbolsTest, EverySymbolDrawsInItsTint)
{
    // The channels are far apart (32, 144, 224), so swapped red and blue would be off by 192 and
    // exceed the tolerance.
    const QColor tint(0x20, 0x90, 0xE0);
    for (const QString& name : allSymbolNames()) {
        const QImage image = Symbols::image(name, 24, tint);
        // Without a ratio argument one unit is one pixel, hence 24 by 24.
        ASSERT_EQ(image.size(), QSize(24, 24)) << name.toStdString();
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
        const Coverage c = coverage(image, tint);
        // The two bounds rule out a blank image and a solid block: of 576 pixels, more than 10 but
        // not all may be painted.
        EXPECT_GT(c.opaque, 10) << name.toStdString();
        EXPECT_LT(c.opaque, 24 * 24) << name.toStdString() << " fills the whole square";
        EXPECT_EQ(c.offColour, 0) << name.toStdString();
    }
}

TEST(SymbolsTest, DifferentSymbolsLookDifferent)
{
    const QImage star = Symbols::image(QStringLiteral("star.fill"), 32, Qt::black);
    const QImage heart = Symbols::image(QStringLiteral("heart.fill"), 32, Qt::black);
    EXPECT_NE(star, heart);
    // Comparing two drawings of the same symbol shows that the inequality above comes from the
    // symbols and not from drawing that varies between calls.
    EXPECT_EQ(star, Symbols::image(QStringLiteral("star.fill"), 32, Qt::black));
}

TEST(SymbolsTest, UnknownNameDrawsTheNeutralFallback)
{
    const QImage unknown = Symbols::image(QStringLiteral("no.such.symbol"), 20, Qt::darkGray);
    // Checked before the comparison, because two blank images would also be equal.
    EXPECT_GT(coverage(unknown, Qt::darkGray).opaque, 10);
    EXPECT_EQ(unknown, Symbols::image(Symbols::fallbackName(), 20, Qt::darkGray));
    // An empty name is handled like an unknown one and draws the fallback too.
    const QImage empty = Symbols::image(QString(), 20, Qt::darkGray);
    EXPECT_EQ(empty, unknown);
}

TEST(SymbolsTest, DevicePixelRatioScalesThePixels)
{
    const QImage image = Symbols::image(QStringLiteral("folder.fill"), 16, Qt::red, 2.0);
    // The size is given in device-independent units: 16 at ratio 2.0 makes 32 pixels a side, and
    // the ratio stored in the image brings it back to 16 for layout.
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_GT(coverage(image, Qt::red).opaque, 100);
}

TEST(SymbolsTest, OddSizesStillGiveAnImage)
{
    // Zero and negative sizes are raised to 1, so callers get a one-pixel image and not a null
    // one, whose size would be 0 by 0.
    for (const int size : {0, -5, 1}) {
        const QImage image = Symbols::image(QStringLiteral("star.fill"), size, Qt::red);
        EXPECT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(1, 1)) << size;
    }
    // A ratio that is not a number ends up acting as 1.0, leaving 10 by 10 pixels. NaN makes every
    // ordered comparison false, so a plain test for ratio <= 0 would let it through.
    const QImage badRatio = Symbols::image(QStringLiteral("star.fill"), 10, Qt::red, qQNaN());
    EXPECT_EQ(badRatio.size(), QSize(10, 10));
}

TEST(SymbolsTest, DrawsTheSameOnWorkerThreads)
{
    // Drawn on the test's own thread before the workers start, as the reference for their results.
    const QImage expected = Symbols::image(QStringLiteral("cloud.fill"), 24, Qt::blue);
    // Sized in advance so that the vector never reallocates while threads write to it. Each thread
    // has its own element, so no lock is needed.
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    // The lambda copies i, since the loop goes on changing it while the thread runs; results is
    // shared by reference and outlives the threads.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&results, i] { results[i] = Symbols::image(QStringLiteral("cloud.fill"), 24, Qt::blue); });
    // Joining makes the written images visible to this thread. It must also come before the vector
    // is destroyed, because destroying a joinable std::thread ends the program.
    for (std::thread& t : threads)
        t.join();
    for (const QImage& image : results)
        EXPECT_EQ(image, expected);
}
