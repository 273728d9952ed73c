/*
 * Checks how a LinkItem turns its type, path, custom icon name, custom colour and favicon into a
 * symbol name, a display colour and a finished QIcon, and how network addresses are put together
 * for paths on mounted shares. Most tests build an item with the link helper, ask it for one
 * result and compare that with a table row. Drawn icons are compared pixel by pixel: render and
 * expectedSymbol produce images of the same density and format, so a difference comes from the
 * drawing itself. File and folder icons come from a cache that outlives a single test, which is
 * why the cache test uses paths of its own.
 */
#include "model/LinkItem.h"
#include "model/LinkItemTables.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// An absent name or colour leaves the custom field unset, which is not the same as setting it to
// an unknown value. The favicon is not a parameter; tests that need one assign faviconData to the
// returned item.
LinkItem link(LinkType type, const QString& path, std::optional<QString> iconName = std::nullopt,
              std::optional<QString> iconColor = std::nullopt)
{
    LinkItem item;
    item.type = type;
    item.path = path;
    item.customIconName = std::move(iconName);
    item.customIconColor = std::move(iconColor);
    return item;
}

// Asks the palette when the test runs, so expected colours follow the current appearance instead
// of being written down as numbers.
QColor sys(Palette::SystemColor color)
{
    return Palette::system(color);
}

// The icon as drawn for a 16-point row on a doubled-density screen.
QImage render(const QIcon& icon, int size = 16)
{
    // A 16-point request at ratio 2.0 gives 32 by 32 device pixels. QImage equality also compares
    // the pixel format, so both this helper and expectedSymbol convert to the same one.
    return icon.pixmap(QSize(size, size), 2.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Draws the symbol directly, without a LinkItem, at the same ratio of 2.0 that render uses. A test
// that passes another size must pass it to both helpers, and to icon() as well.
QImage expectedSymbol(const QString& name, const QColor& color, int size = 16)
{
    return Symbols::image(name, size, color, 2.0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Encodes through an in-memory buffer, which must be open for writing before save. PNG is
// lossless, so a solid fill comes back with exactly the colour the test put in.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct SymbolCase
{
    const char* label;
    LinkType type;
    const char* path;
    std::optional<QString> iconName;
    const char* expected;
};

} // namespace

// The rows pin down which types honour a custom name: network links, groups and notes do, while
// files, folders and web links keep their fixed symbol. The upper-case SMB row shows that the
// scheme is recognised whatever its case. The "no.such" row shows that the name is returned
// unchecked; a replacement is chosen only when the icon is drawn.
TEST(LinkItemIconsTest, SymbolNameByKind)
{
    const std::optional<QString> star = QStringLiteral("star.fill");
    const SymbolCase cases[] = {
        {"file", LinkType::File, "/tmp/a.txt", std::nullopt, "doc"},
        {"file ignores custom", LinkType::File, "/tmp/a.txt", star, "doc"},
        {"folder", LinkType::Folder, "/tmp", star, "folder"},
        {"web", LinkType::Url, "https://example.org", std::nullopt, "globe"},
        {"web ignores custom", LinkType::Url, "https://example.org", star, "globe"},
        {"network default", LinkType::Url, "smb://server/share", std::nullopt,
         "externaldrive.connected.to.line.below.fill"},
        {"network custom", LinkType::Url, "SMB://server/share", star, "star.fill"},
        {"network custom unknown kept", LinkType::Url, "vnc://host", QStringLiteral("no.such"), "no.such"},
        {"group default", LinkType::Group, "", std::nullopt, "folder.fill"},
        {"group custom", LinkType::Group, "", QStringLiteral("heart.fill"), "heart.fill"},
        {"note default", LinkType::Note, "brisknote://x", std::nullopt, "note.text"},
        {"note custom", LinkType::Note, "brisknote://x", QStringLiteral("checklist"), "checklist"},
    };
    for (const SymbolCase& c : cases)
        EXPECT_EQ(link(c.type, QString::fromLatin1(c.path), c.iconName).sfSymbolName(),
                  QString::fromLatin1(c.expected))
            << c.label;
}

// Differs from the symbol rules in one point: a web link honours a custom colour although it
// ignores a custom name. Files and folders ignore both.
TEST(LinkItemIconsTest, DisplayColourByKind)
{
    using S = Palette::SystemColor;
    const std::optional<QString> red = QStringLiteral("red");
    // Differs from a real key only in its capital letter, so the web link must fall back to its
    // default green.
    const std::optional<QString> bogus = QStringLiteral("Red");
    const struct
    {
        const char* label;
        LinkType type;
        const char* path;
        std::optional<QString> color;
        QColor expected;
    } cases[] = {
        {"file", LinkType::File, "/tmp/a", std::nullopt, sys(S::Blue)},
        {"file ignores custom", LinkType::File, "/tmp/a", red, sys(S::Blue)},
        {"folder ignores custom", LinkType::Folder, "/tmp", red, sys(S::Orange)},
        {"network default", LinkType::Url, "afp://host/x", std::nullopt, sys(S::Blue)},
        {"network custom", LinkType::Url, "afp://host/x", QStringLiteral("pink"),
         QColor::fromRgbF(1.0f, 0.2f, 0.6f)},
        {"web default", LinkType::Url, "https://example.org", std::nullopt, sys(S::Green)},
        {"web unknown key", LinkType::Url, "https://example.org", bogus, sys(S::Green)},
        {"web custom", LinkType::Url, "https://example.org", red, sys(S::Red)},
        {"group default", LinkType::Group, "", std::nullopt, sys(S::Purple)},
        {"group custom", LinkType::Group, "", QStringLiteral("pureBlue"), QColor(0, 0, 255)},
        {"note default", LinkType::Note, "brisknote://x", QStringLiteral(""), sys(S::Yellow)},
        {"note custom", LinkType::Note, "brisknote://x", QStringLiteral("gray"), sys(S::Gray)},
    };
    // Comparing rgba() values reduces both colours to 8 bits per channel, so 0.2 and 0.6 in the
    // pink row become 51 and 153.
    for (const auto& c : cases)
        EXPECT_EQ(link(c.type, QString::fromLatin1(c.path), std::nullopt, c.color).displayColor().rgba(),
                  c.expected.rgba())
            << c.label;
}

// The lookup must not fold case, trim spaces or accept the prefixed name key: "Pink", "pink " and
// "color.pink" all give no colour. Callers rely on the absent result to fall back to the default
// of the link type.
TEST(LinkItemIconsTest, ColourForKeyIsAnExactMatch)
{
    EXPECT_EQ(LinkItem::colorForKey(QStringLiteral("pink"))->rgba(),
              QColor::fromRgbF(1.0f, 0.2f, 0.6f).rgba());
    // Compares the optional itself with a colour, so an absent result fails the check without
    // being dereferenced.
    EXPECT_EQ(LinkItem::colorForKey(QStringLiteral("blue")), sys(Palette::SystemColor::Blue));
    for (const std::optional<QString>& key :
         {std::optional<QString>(), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral("Pink")), std::optional<QString>(QStringLiteral("pink ")),
          std::optional<QString>(QStringLiteral("color.pink")),
          std::optional<QString>(QStringLiteral("magenta"))})
        EXPECT_FALSE(LinkItem::colorForKey(key).has_value())
            << key.value_or(QStringLiteral("<absent>")).toStdString();
    // Sends each palette entry back through the lookup, which would also expose an entry hidden
    // behind an earlier one with the same key and another colour.
    for (const ColorEntry& entry : LinkItem::allColors())
        EXPECT_EQ(LinkItem::colorForKey(entry.key), entry.color()) << entry.key.toStdString();
}

// Copies of one QIcon share a cacheKey, so equal keys show that the stored icon was handed out
// again and not drawn anew. The expected cache key is the path plus the size cut down to a whole
// number.
TEST(LinkItemIconsTest, FileIconsAreCachedPerPathAndWholeSize)
{
    const LinkItem file = link(LinkType::File, QStringLiteral("/nowhere/cache-test/report.pdf"));
    const QIcon first = file.icon(16);
    // 16.9 is cut to 16, not rounded to 17, so this call must find the entry made by the call
    // before it.
    const QIcon again = file.icon(16.9);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    // Asking for 64 points and getting 16 shows that the icon holds a drawing of the requested
    // size and is not scaled up.
    EXPECT_EQ(first.actualSize(QSize(64, 64)), QSize(16, 16));

    // Same path as a folder: the same entry.
    const LinkItem folder = link(LinkType::Folder, file.path);
    // The link type is not part of the cache key, so the folder receives the icon that was stored
    // for the file.
    EXPECT_EQ(folder.icon(16.2).cacheKey(), first.cacheKey());

    // Another whole size or another path: another entry.
    EXPECT_NE(file.icon(17).cacheKey(), first.cacheKey());
    EXPECT_NE(link(LinkType::File, QStringLiteral("/nowhere/cache-test/other.pdf")).icon(16).cacheKey(),
              first.cacheKey());

    // A size with no whole part counts as the default size, drawn at that size.
    const LinkItem odd = link(LinkType::File, QStringLiteral("/nowhere/cache-test/odd.txt"));
    // The NaN request comes first so that it creates the entry. Were 16 asked for first, the size
    // check below would only see that icon and say nothing about how a NaN size is drawn.
    const QIcon fromNaN = odd.icon(qQNaN());
    EXPECT_EQ(odd.icon(16).cacheKey(), fromNaN.cacheKey());
    EXPECT_EQ(fromNaN.actualSize(QSize(64, 64)), QSize(16, 16));
}

// The mix covers an unknown extension, a known image extension, a folder and a null path.
TEST(LinkItemIconsTest, FileAndFolderIconsNeedNoFile)
{
    // Paths that do not exist still get an icon (nothing is read from them).
    for (const LinkItem& item :
         {link(LinkType::File, QStringLiteral("/no/such/file.unknownext")),
          link(LinkType::File, QStringLiteral("/no/such/picture.png")),
          link(LinkType::Folder, QStringLiteral("/no/such/folder")), link(LinkType::File, QString())}) {
        const QIcon icon = item.icon(24);
        EXPECT_FALSE(icon.isNull()) << item.path.toStdString();
        const QImage image = render(icon, 24);
        EXPECT_FALSE(image.isNull());
        // A non-null icon can still be fully transparent, so the scan looks for one pixel with
        // some alpha. Both loops test the flag and stop at the first hit.
        bool anyInk = false;
        for (int y = 0; y < image.height() && !anyInk; ++y)
            for (int x = 0; x < image.width() && !anyInk; ++x)
                anyInk = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(anyInk) << item.path.toStdString();
    }
}

// At 16 points and double density the image is 32 pixels wide. Half a point on each side leaves 15
// points, that is pixels 1 to 30, for the favicon.
TEST(LinkItemIconsTest, ValidFaviconIsDrawnInsetByHalfAPoint)
{
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    LinkItem web = link(LinkType::Url, QStringLiteral("https://example.org"));
    web.faviconData = png(red);

    const QImage image = render(web.icon(16));
    // An assertion, because the pixel reads below go up to index 31 and are valid only at this
    // size.
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixelColor(16, 16), QColor(255, 0, 0));
    // A pixel close to the corner shows that the favicon fills the inset square and is not a
    // smaller picture in the middle.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    // Half a point is one device pixel at this density: the edge stays clear.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(31, 16)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 31)), 0);

    // A favicon of another shape is stretched to the square.
    QImage wide(40, 10, QImage::Format_ARGB32);
    // If the 4:1 shape were kept, 30 pixels of width would give only 7.5 of height, centred around
    // row 16. Rows 2 and 29 would then be clear, so finding blue there proves the stretch.
    wide.fill(QColor(0, 0, 255));
    // The item and its address stay the same while the data changes, so an icon remembered by
    // address alone would still come out red here.
    web.faviconData = png(wide);
    const QImage stretched = render(web.icon(16));
    EXPECT_EQ(stretched.pixelColor(16, 2), QColor(0, 0, 255));
    EXPECT_EQ(stretched.pixelColor(16, 29), QColor(0, 0, 255));
}

// Each row must end in the same pixels as the plain symbol in the expected colour. The row without
// data also carries a custom name, which a web link ignores, while the cyan row shows that its
// custom colour still counts.
TEST(LinkItemIconsTest, InvalidFaviconFallsBackToTheColouredSymbol)
{
    using S = Palette::SystemColor;
    const QByteArray garbage("this is no image");
    // SVGs that decode, but to nothing that shows.
    const QByteArray emptySvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"></svg>)");
    // This one does contain a shape, but without fill or stroke each pixel stays transparent. A
    // successful decode is therefore not enough to accept a favicon.
    const QByteArray clearSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                              R"(<rect width="16" height="16" fill="none"/></svg>)");
    const struct
    {
        const char* label;
        const char* path;
        std::optional<QByteArray> favicon;
        std::optional<QString> iconName;
        std::optional<QString> iconColor;
        const char* symbol;
        QColor color;
    } cases[] = {
        {"web, bad data", "https://example.org", garbage, std::nullopt, std::nullopt, "globe", sys(S::Green)},
        {"web, empty SVG", "https://example.org", emptySvg, std::nullopt, std::nullopt, "globe",
         sys(S::Green)},
        {"web, clear SVG", "https://example.org", clearSvg, std::nullopt, std::nullopt, "globe",
         sys(S::Green)},
        {"web, no data", "https://example.org", std::nullopt, QStringLiteral("star.fill"), std::nullopt,
         "globe", sys(S::Green)},
        {"web, empty data", "https://example.org", QByteArray(), std::nullopt, QStringLiteral("cyan"),
         "globe", sys(S::Cyan)},
        {"network default", "smb://host/share", garbage, std::nullopt, std::nullopt,
         "externaldrive.connected.to.line.below.fill", sys(S::Blue)},
        {"network custom", "smb://host/share", std::nullopt, QStringLiteral("star.fill"),
         QStringLiteral("pureRed"), "star.fill", QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        LinkItem item = link(LinkType::Url, QString::fromLatin1(c.path), c.iconName, c.iconColor);
        item.faviconData = c.favicon;
        EXPECT_EQ(render(item.icon(16)), expectedSymbol(QString::fromLatin1(c.symbol), c.color)) << c.label;
    }
}

// Goes through icon() to show that the name and colour rules checked above reach the drawing, and
// that a size other than 16 is passed on too.
TEST(LinkItemIconsTest, GroupsAndNotesShowTheirColouredSymbols)
{
    using S = Palette::SystemColor;
    EXPECT_EQ(render(link(LinkType::Group, QString()).icon(16)),
              expectedSymbol(QStringLiteral("folder.fill"), sys(S::Purple)));
    EXPECT_EQ(
        render(
            link(LinkType::Group, QString(), QStringLiteral("heart.fill"), QStringLiteral("pink")).icon(16)),
        expectedSymbol(QStringLiteral("heart.fill"), QColor::fromRgbF(1.0f, 0.2f, 0.6f)));
    EXPECT_EQ(render(link(LinkType::Note, QStringLiteral("brisknote://n")).icon(16)),
              expectedSymbol(QStringLiteral("note.text"), sys(S::Yellow)));
    EXPECT_EQ(
        render(link(LinkType::Note, QStringLiteral("brisknote://n"), QStringLiteral("checklist")).icon(24),
               24),
        expectedSymbol(QStringLiteral("checklist"), sys(S::Yellow), 24));
}

// The custom red of the first item must be dropped together with the unknown name: the chosen
// colour belongs to the chosen symbol, and the fallback is drawn in the secondary label colour.
TEST(LinkItemIconsTest, UnknownSymbolsShowTheKindsFallbackWithoutThePaletteColour)
{
    const QColor neutral = Palette::secondaryLabel();
    EXPECT_EQ(render(link(LinkType::Group, QString(), QStringLiteral("no.such.symbol"), QStringLiteral("red"))
                         .icon(16)),
              expectedSymbol(QStringLiteral("folder.fill"), neutral));
    EXPECT_EQ(render(link(LinkType::Note, QStringLiteral("brisknote://n"), QStringLiteral("")).icon(16)),
              expectedSymbol(QStringLiteral("note.text"), neutral));
    // A network link's fallback is its own symbol: the neutral glyph shows instead of nothing.
    EXPECT_EQ(
        render(
            link(LinkType::Url, QStringLiteral("nfs://host/x"), QStringLiteral("no.such.symbol")).icon(16)),
        expectedSymbol(Symbols::fallbackName(), neutral));
}

TEST(LinkItemIconsTest, IconsAreNeverNull)
{
    for (const LinkType type : allLinkTypes) {
        // Zero, negative, NaN and infinite sizes have no usable whole part. Converting NaN or
        // infinity to an integer is undefined in C++, so icon() has to sort them out before any
        // conversion.
        for (const qreal size : {16.0, 0.0, -3.0, 1.5, 64.0, qQNaN(), qInf()}) {
            const QIcon icon = link(type, QStringLiteral("/never/null")).icon(size);
            EXPECT_FALSE(icon.isNull()) << rawValue(type).toStdString() << " " << size;
        }
    }
}

// Takes for granted that the temporary directory and the root are on local file systems. The file
// with spaces is never created, so the answer must not depend on the file being there.
TEST(LinkItemIconsTest, LocalPathsHaveNoNetworkAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(LinkItem::networkURL(dir.path()).has_value());
    EXPECT_FALSE(LinkItem::networkURL(dir.filePath(QStringLiteral("file with spaces.txt"))).has_value());
    EXPECT_FALSE(LinkItem::networkURL(QStringLiteral("/")).has_value());
}

// The mount points are made up, so the join must work on the given strings alone. With the root as
// mount point, "/data/file" is appended whole to "/export". In "a#b?c%d" the three special
// characters must be escaped, or the rest would be read as a fragment, a query or an escape.
TEST(LinkItemIconsTest, JoinsTheRestOfThePathToTheShareAddress)
{
    const struct
    {
        const char* remount;
        const char* mountPoint;
        const char* path;
        const char* expected;
    } cases[] = {
        {"smb://server/share", "/mnt/share", "/mnt/share", "smb://server/share"},
        {"smb://server/share", "/mnt/share/", "/mnt/share", "smb://server/share"},
        {"smb://server/share", "/mnt/share", "/mnt/share/", "smb://server/share"},
        {"smb://server/share", "/mnt/share", "/mnt/share/Docs/Q1 report.pdf",
         "smb://server/share/Docs/Q1%20report.pdf"},
        {"smb://server/share", "/mnt/share", "/mnt/share/a#b?c%d", "smb://server/share/a%23b%3Fc%25d"},
        {"smb://server/share", "/mnt/share", "/mnt/share/caf\xc3\xa9", "smb://server/share/caf%C3%A9"},
        {"smb://server/share/", "/mnt/share", "/mnt/share/x", "smb://server/share/x"},
        {"nfs://host/export", "/", "/data/file", "nfs://host/export/data/file"},
        {"sftp://me@host/home/me", "/run/user/1000/gvfs/sftp:host=host,user=me",
         "/run/user/1000/gvfs/sftp:host=host,user=me/dir", "sftp://me@host/home/me/dir"},
        // Not below the mount point (by whole path components): the share itself.
        {"smb://server/share", "/mnt/share", "/mnt/share2/file", "smb://server/share"},
        {"smb://server/share", "/mnt/share", "/elsewhere", "smb://server/share"},
        {"smb://server/share", "", "/mnt/share/x", "smb://server/share"},
    };
    for (const auto& c : cases) {
        // The inputs are read as UTF-8 because one path holds an accented letter in raw bytes; the
        // expected text is plain ASCII, since that letter appears there as %C3%A9.
        const auto url = LinkItem::joinRemountUrl(QUrl(QString::fromUtf8(c.remount)),
                                                  QString::fromUtf8(c.mountPoint), QString::fromUtf8(c.path));
        ASSERT_TRUE(url.has_value()) << c.path;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected)) << c.path;
    }
    // The decoded path of the joined address is the path below the mount point.
    const auto url =
        LinkItem::joinRemountUrl(QUrl(QStringLiteral("smb://server/share")), QStringLiteral("/mnt/share"),
                                 QString::fromUtf8("/mnt/share/My Files/n\xc3\xb8te.txt"));
    ASSERT_TRUE(url.has_value());
    // path() decodes the escapes once, so a name that had been escaped twice would still show
    // percent signs here. The share's own "/share" stays in front.
    EXPECT_EQ(url->path(), QStringLiteral("/share/My Files/n\u00f8te.txt"));
}
