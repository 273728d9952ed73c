/*
 * Checks which requests to the menu's icon cache share an image and which make a new one. Identity
 * is read from QIcon::cacheKey(): equal keys mean the stored image was handed out again, different
 * keys that another was made. The size of the cache then tells whether an outdated image was
 * replaced or kept beside the new one. Links are plain values here, so a copy with the same id
 * stands for the same link after an edit.
 */
#include "menu/MenuIconCache.h"

#include "support/Images.h"
#include "support/LinkTrees.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace marbletray;
using marbletray::test::group;
using marbletray::test::pngBytes;
using marbletray::test::webLink;

namespace {

// Works on its own copy and leaves the id alone, so the cache sees the same link with another
// favicon.
LinkItem withFavicon(LinkItem link, const QColor& color)
{
    link.faviconData = pngBytes(color);
    return link;
}

// The middle is worked out from the image's own size, which is in device pixels: 16 at a ratio of
// 2 gives a 32-pixel image and the sample at 16,16.
QColor centreOf(const QIcon& icon, int side, qreal ratio)
{
    const QImage image = icon.pixmap(QSize(side, side), ratio).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(MenuIconCacheTest, OneImagePerLinkSizeAndDensityAtExactlyItsPixels)
{
    MenuIconCache cache;
    const LinkItem link = withFavicon(webLink(QStringLiteral("Web")), Qt::red);
    const QIcon first = cache.icon(link, 16, 1.0);
    EXPECT_EQ(cache.icon(link, 16, 1.0).cacheKey(), first.cacheKey());
    // A copy of the link (as every new menu makes) finds the same image.
    const LinkItem copy = link;
    EXPECT_EQ(cache.icon(copy, 16, 1.0).cacheKey(), first.cacheKey());

    struct Case
    {
        int side;
        qreal ratio;
    };
    for (const Case c : {Case{16, 1.0}, Case{16, 2.0}, Case{16, 1.5}, Case{24, 1.0}}) {
        SCOPED_TRACE(QStringLiteral("%1 @ %2").arg(c.side).arg(c.ratio).toStdString());
        const QIcon icon = cache.icon(link, c.side, c.ratio);
        const QList<QSize> sizes = icon.availableSizes();
        // 16 at 1.5 is 24 pixels, and so is 24 at 1.0.
        const int pixels = qRound(c.side * c.ratio);
        // One pixmap, as many device pixels as it is drawn with: painting needs no rescale.
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_EQ(sizes.first(), QSize(pixels, pixels));
        const QPixmap drawn = icon.pixmap(QSize(c.side, c.side), c.ratio);
        EXPECT_EQ(drawn.size(), QSize(pixels, pixels));
        EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), c.ratio);
    }
    // Four, not five: 16 at 1.0 was made before the loop and is found again in it. The two
    // 24-pixel images are separate entries, because size and density count and not just their
    // product.
    EXPECT_EQ(cache.size(), 4);
}

TEST(MenuIconCacheTest, ChangesOfTheLinkOrItsFaviconMakeANewImage)
{
    MenuIconCache cache;
    const LinkItem link = withFavicon(webLink(QStringLiteral("Web")), Qt::red);
    const QIcon red = cache.icon(link, 16, 1.0);
    EXPECT_EQ(centreOf(red, 16, 1.0), QColor(Qt::red));

    LinkItem blue = withFavicon(link, Qt::blue);
    const QIcon blueIcon = cache.icon(blue, 16, 1.0);
    EXPECT_NE(blueIcon.cacheKey(), red.cacheKey());
    EXPECT_EQ(centreOf(blueIcon, 16, 1.0), QColor(Qt::blue));
    // The same bytes in a new buffer are the same favicon.
    LinkItem sameBytes = blue;
    // This constructor copies the bytes to a new address, so a match must come from comparing
    // content and not the buffer.
    sameBytes.faviconData = QByteArray(blue.faviconData->constData(), blue.faviconData->size());
    EXPECT_EQ(cache.icon(sameBytes, 16, 1.0).cacheKey(), blueIcon.cacheKey());

    LinkItem noFavicon = blue;
    noFavicon.faviconData.reset();
    EXPECT_NE(cache.icon(noFavicon, 16, 1.0).cacheKey(), blueIcon.cacheKey());

    LinkItem renamed = noFavicon;
    renamed.name = QStringLiteral("Other name");
    // The key of the image drawn without a favicon, against which the edits below are compared.
    const qint64 symbolKey = cache.icon(noFavicon, 16, 1.0).cacheKey();
    EXPECT_EQ(cache.icon(renamed, 16, 1.0).cacheKey(), symbolKey); // the name is not drawn

    LinkItem recoloured = noFavicon;
    recoloured.customIconColor = QStringLiteral("pink");
    EXPECT_NE(cache.icon(recoloured, 16, 1.0).cacheKey(), symbolKey);
    LinkItem otherSymbol = group(QStringLiteral("G"));
    // With the id of the first link, the group differs in what is drawn and not in who it is. The
    // new key therefore comes from its symbol.
    otherSymbol.id = link.id;
    EXPECT_NE(cache.icon(otherSymbol, 16, 1.0).cacheKey(), symbolKey);
    // Every request had the same id, size and density, so each new image took the place of the one
    // before.
    EXPECT_EQ(cache.size(), 1);
}

TEST(MenuIconCacheTest, LinksThatLeftTheTreeAreDropped)
{
    MenuIconCache cache;
    const LinkItem kept = webLink(QStringLiteral("Kept"));
    const LinkItem nested = webLink(QStringLiteral("Nested"));
    const LinkItem gone = webLink(QStringLiteral("Gone"));
    // "Nested" sits one level down, inside the group, and "Gone" is in no part of the tree. The
    // group itself is not asked for an icon, which makes three entries and not four.
    const std::vector<LinkItem> tree{kept, group(QStringLiteral("G"), {nested})};
    for (const LinkItem& link : {kept, nested, gone})
        cache.icon(link, 16, 1.0);
    ASSERT_EQ(cache.size(), 3);
    const auto inTree = [&tree](const QUuid& id) {
        return test::byName(tree, QStringLiteral("Kept"))->id == id ||
               test::byName(tree, QStringLiteral("Nested"))->id == id;
    };
    // Drops "Gone" and must keep "Nested", though it is not at the top level.
    cache.retainOnly(inTree);
    EXPECT_EQ(cache.size(), 2);
    const qint64 keptKey = cache.icon(kept, 16, 1.0).cacheKey();
    cache.retainOnly(inTree);
    // Had the second call dropped the entry, icon() would have made a new image with another key.
    EXPECT_EQ(cache.icon(kept, 16, 1.0).cacheKey(), keptKey);
    cache.retainOnly([](const QUuid&) { return false; });
    EXPECT_EQ(cache.size(), 0);
}

TEST(MenuIconCacheTest, ANewPaletteStartsAfresh)
{
    MenuIconCache cache;
    const LinkItem link = webLink(QStringLiteral("Web"));
    const qint64 before = cache.icon(link, 16, 1.0).cacheKey();
    // The palette belongs to the whole application. It is put back before the checks, so that a
    // failure cannot leave the dark one to later tests.
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    const qint64 after = cache.icon(link, 16, 1.0).cacheKey();
    QGuiApplication::setPalette(original);
    EXPECT_NE(after, before);
    // The image drawn for the old palette is gone and not stored next to the new one.
    EXPECT_EQ(cache.size(), 1);
}

} // namespace
