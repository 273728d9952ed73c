/*
 * Checks how the content of a clipboard becomes one history entry. MIME data is put on a
 * Clipboard, read into a PasteboardSnapshot and handed to detectClipboardContent along with the
 * known history and an image cache. A table covers the kinds of content and which one wins when
 * several are offered; further tests look at cached images, the size limit, the hash and the size
 * estimate. Each test has its own temporary folder, so the files it counts are its own.
 */
#include "widgets/ClipboardDetection.h"

#include "platform/Strings.h"
#include "platform/desktop/Clipboard.h"
#include "support/Images.h"
#include "support/MimeData.h"
#include "widgets/ClipboardImageCache.h"
#include "widgets/PasteboardSnapshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace marbletray;
namespace Detection = ClipboardDetection;

namespace {

// This is 50 × 1024 × 1024 bytes. Content of exactly this size is still taken; one byte more is
// passed over for the next kind on offer.
constexpr qint64 cap = 52428800;

// Builds a document of exactly the given number of bytes. With the default body the frame takes 32
// bytes, so a size of 400 gets 368 filler bytes. A size below 32 would come out as 32.
QByteArray rtfOfSize(qint64 size, const QByteArray& body = "Rich words")
{
    QByteArray rtf = "{\\rtf1\\ansi " + body + "}";
    // Padding inside an ignorable destination keeps the text the same.
    const QByteArray open = "{\\*\\pad ";
    // The last brace is taken off so that the padding group lies inside the document.
    QByteArray padded = rtf.left(rtf.size() - 1) + open;
    // Two bytes are held back for the braces that close the group and the document.
    padded += QByteArray(size - padded.size() - 2, 'x');
    padded += "}}";
    return padded;
}

// Needs Qt's TIFF image plugin; without it nothing is written and the array stays empty.
QByteArray tiffBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
}

struct DetectionCase
{
    const char* name;
    // A function, so the data is built when the row runs and not when the table is registered.
    // Otherwise the rows at the cap would hold about 50 MB each from the start.
    std::function<QMimeData*()> content;
    /// Expected identifier prefix, or empty for no entry.
    QString idPrefix;
    // A null string skips the comparison; an empty one that is not null is compared.
    QString displayText;
    QString icon;
    bool pasteable;
};

class ClipboardDetectionTest : public ::testing::TestWithParam<DetectionCase>
{
protected:
    // The expected texts, such as "2 files", are English, so the language must not depend on what
    // was installed before.
    static void SetUpTestSuite()
    {
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    // Declared before the cache, which takes its path from it and is destroyed first.
    QTemporaryDir dir;
    ClipboardImageCache cache{dir.filePath(QStringLiteral("marbletray/clipboard"))};
};

TEST_P(ClipboardDetectionTest, detects)
{
    Clipboard clipboard;
    clipboard.setMimeData(GetParam().content());
    const PasteboardSnapshot snapshot = PasteboardSnapshot::read(clipboard);
    // The history is empty, so no row can be answered with an entry already known.
    const std::optional<ClipboardEntry> entry = Detection::detectClipboardContent(snapshot, {}, cache);
    if (GetParam().idPrefix.isEmpty()) {
        // The streamed message is evaluated only on failure, when there is an entry to read.
        EXPECT_FALSE(entry.has_value()) << entry->id.left(80).toStdString();
        return;
    }
    ASSERT_TRUE(entry.has_value());
    // Only the start is compared, since ids of some kinds go on with a part derived from the
    // content.
    EXPECT_TRUE(entry->id.startsWith(GetParam().idPrefix)) << entry->id.left(80).toStdString();
    if (!GetParam().displayText.isNull()) {
        EXPECT_EQ(entry->displayText, GetParam().displayText);
    }
    EXPECT_EQ(entry->iconName, GetParam().icon);
    EXPECT_EQ(entry->payload.isPasteable(), GetParam().pasteable);
}

// Formats keep the order given, which lets a test offer TIFF ahead of PNG. The object has no
// parent; the rows pass it straight to setMimeData.
QMimeData* mime(std::initializer_list<std::pair<const char*, QByteArray>> formats)
{
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : formats)
        data->setData(QLatin1String(format), bytes);
    return data;
}

using marbletray::test::textMimeData;

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardDetectionTest,
    ::testing::Values(
        DetectionCase{"rtfWithText",
                      [] {
                          // The plain text differs from the words in the RTF, so the expected text
                          // proves which one was used.
                          return mime({{"text/rtf", rtfOfSize(400)}, {"text/plain", "x"}});
                      },
                      QStringLiteral("rtf:"), QStringLiteral("Rich words"), QStringLiteral("doc.richtext"),
                      true},
        DetectionCase{"rtfAtTheCap",
                      [] {
                          return mime({{"text/rtf", rtfOfSize(cap)}});
                      },
                      QStringLiteral("rtf:"), QStringLiteral("Rich words"), QStringLiteral("doc.richtext"),
                      true},
        DetectionCase{"rtfOneByteOver",
                      [] {
                          // RTF over the limit does not end the search: the plain text beside it
                          // is taken.
                          return mime({{"text/rtf", rtfOfSize(cap + 1)}, {"text/plain", "plain"}});
                      },
                      QStringLiteral("plain:plain"), QStringLiteral("plain"), QStringLiteral("doc.plaintext"),
                      true},
        DetectionCase{"rtfWithoutText",
                      [] {
                          // Holds a font table but no visible words, so the entry falls back to a
                          // general label.
                          return mime({{"text/rtf", "{\\rtf1 {\\fonttbl x}}"}});
                      },
                      QStringLiteral("rtf:"), QStringLiteral("Rich text"), QStringLiteral("doc.richtext"),
                      true},
        DetectionCase{"png",
                      [] {
                          return mime({{"image/png", test::pngBytes(Qt::red, 1280, 800)}});
                      },
                      QStringLiteral("image:"), QString::fromUtf8("Image · 1280×800"),
                      QStringLiteral("photo"), true},
        DetectionCase{"tiff",
                      [] {
                          return mime({{"image/tiff", tiffBytes(20, 10)}});
                      },
                      QStringLiteral("image:"), QString::fromUtf8("Image · 20×10"), QStringLiteral("photo"),
                      true},
        DetectionCase{"undecodableImage",
                      [] {
                          // Bytes that cannot be decoded still make an image entry, only without
                          // dimensions in its text.
                          return mime({{"image/png", "not an image"}});
                      },
                      QStringLiteral("image:"), QStringLiteral("Image"), QStringLiteral("photo"), true},
        DetectionCase{"trimmedText", [] { return textMimeData(QStringLiteral("  hello\n")); },
                      QStringLiteral("plain:hello"), QStringLiteral("hello"), QStringLiteral("doc.plaintext"),
                      true},
        DetectionCase{"whitespaceOnly",
                      [] {
                          // Blank text ends the search with no entry, even though a PDF and a file
                          // are offered beside it.
                          QMimeData* data = textMimeData(QStringLiteral(" \n\t "));
                          data->setData(QStringLiteral("application/pdf"), "%PDF");
                          data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a"))});
                          data->setText(QStringLiteral(" \n\t "));
                          return data;
                      },
                      QString(), QString(), QString(), false},
        DetectionCase{"emptyUrl",
                      [] {
                          // The type alone is enough for a link entry, even without an address in
                          // it.
                          return mime({{"text/x-moz-url", QByteArray()}});
                      },
                      QStringLiteral("url:"), QStringLiteral(""), QStringLiteral("link"), false},
        DetectionCase{"webUrl",
                      [] {
                          // The line break that ends each line of a URI list must not reach the id
                          // or the text.
                          return mime({{"text/uri-list", "https://example.org/a\r\n"}});
                      },
                      QStringLiteral("url:https://example.org/a"), QStringLiteral("https://example.org/a"),
                      QStringLiteral("link"), false},
        DetectionCase{"oneFile",
                      [] {
                          return mime({{"text/uri-list", "file:///Users/a/b.txt\r\n"}});
                      },
                      QStringLiteral("file:/Users/a/b.txt"), QStringLiteral("b.txt"), QStringLiteral("doc"),
                      false},
        DetectionCase{"twoFiles",
                      [] {
                          // The id joins the paths in order with a bar, while the text only counts
                          // them.
                          return mime({{"text/uri-list", "file:///a/x\r\nfile:///b/y\r\n"}});
                      },
                      QStringLiteral("files:/a/x|/b/y"), QStringLiteral("2 files"),
                      QStringLiteral("doc.on.doc"), false},
        DetectionCase{"unreadableFiles",
                      [] {
                          // The list names an action but no path, so the entry is a file with an
                          // unknown location.
                          return mime({{"x-special/gnome-copied-files", "copy\n"}});
                      },
                      QStringLiteral("file:unknown:"), QStringLiteral("File"), QStringLiteral("doc"), false},
        DetectionCase{"pdf",
                      [] {
                          return mime({{"application/pdf", "%PDF-1.4"}});
                      },
                      QStringLiteral("pdf:"), QStringLiteral("PDF"), QStringLiteral("doc.text"), false},
        DetectionCase{"privateType",
                      [] {
                          return mime({{"application/x-private", "x"}});
                      },
                      QStringLiteral("other:"), QStringLiteral("Other content"),
                      QStringLiteral("square.on.square"), false},
        DetectionCase{"nothing", [] { return new QMimeData; }, QString(), QString(), QString(), false}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

// Installs no language, so tests on this fixture must not compare display texts.
class ClipboardImageDetectionTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ClipboardImageCache cache{dir.filePath(QStringLiteral("marbletray/clipboard"))};
};

TEST_F(ClipboardImageDetectionTest, pngWinsOverTiffAndIsCachedAsRead)
{
    Clipboard clipboard;
    const QByteArray png = test::pngBytes(Qt::blue, 200, 100);
    // TIFF comes first and has another size, so picking by order would show up in the checks
    // below.
    clipboard.setMimeData(mime({{"image/tiff", tiffBytes(4, 4)}, {"image/png", png}}));
    const PasteboardSnapshot snapshot = PasteboardSnapshot::read(clipboard);
    EXPECT_FALSE(snapshot.tiff.has_value());
    const std::optional<ClipboardEntry> entry = Detection::detectClipboardContent(snapshot, {}, cache);
    ASSERT_TRUE(entry.has_value());
    const auto& image = std::get<ClipboardPayload::Image>(entry->payload.value);
    EXPECT_EQ(image.format, QStringLiteral("png"));
    EXPECT_EQ(image.size, QSize(200, 100));
    EXPECT_TRUE(image.filePath.endsWith(QLatin1String(".png")));
    // The cached file holds the copied bytes unchanged, not a new encoding of the decoded image.
    EXPECT_EQ(cache.read(image.filePath), png);
    // The id is the hash of those bytes, which is how the same image is recognised when it is
    // copied again.
    EXPECT_EQ(entry->id, QStringLiteral("image:") + Detection::sha256(png));
    // The thumbnail is a stretched 32-pixel square.
    EXPECT_EQ(entry->thumbnail.size(), QSize(32, 32));
    // The source has one colour, so scaling cannot change the value of a pixel.
    EXPECT_EQ(entry->thumbnail.pixelColor(0, 0), QColor(Qt::blue));

    // The same image again: the history's entry comes back and no second file is written.
    const std::optional<ClipboardEntry> again = Detection::detectClipboardContent(snapshot, {*entry}, cache);
    ASSERT_TRUE(again.has_value());
    // The same path shows that the file of the known entry is used again.
    EXPECT_EQ(std::get<ClipboardPayload::Image>(again->payload.value).filePath, image.filePath);
    EXPECT_EQ(cache.fileNames().size(), 1);
}

TEST_F(ClipboardImageDetectionTest, anImageOverTheCapFallsThroughToText)
{
    PasteboardSnapshot snapshot;
    snapshot.types = {QStringLiteral("image/png"), QStringLiteral("text/plain")};
    // These bytes are no image, but that alone would still give an image entry, as
    // undecodableImage shows. Only the size sends the detection on to the text.
    snapshot.png = QByteArray(cap + 1, 'x');
    snapshot.string = QStringLiteral("beside");
    const std::optional<ClipboardEntry> entry = Detection::detectClipboardContent(snapshot, {}, cache);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->id, QStringLiteral("plain:beside"));
    EXPECT_TRUE(cache.fileNames().isEmpty());
}

TEST(ClipboardDetectionHelpersTest, sha256AndSizes)
{
    EXPECT_EQ(Detection::sha256("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    PasteboardSnapshot snapshot;
    snapshot.rtf = QByteArray(10, 'r');
    snapshot.string = QString::fromUtf8("é€"); // 2 + 3 bytes
    snapshot.urlString = QStringLiteral("not counted");
    // The text counts as UTF-8: 10 bytes of RTF and 5 of text give 15. The link is left out.
    EXPECT_EQ(snapshot.estimatedBytes(), 15);
    EXPECT_TRUE(snapshot.isAtLeast(15));
    EXPECT_FALSE(snapshot.isAtLeast(16));
    // ASCII letters take one byte each, so this string meets the limit exactly, and the limit
    // itself counts as reached.
    snapshot.string = QString(262144, QLatin1Char('a'));
    snapshot.rtf.reset();
    EXPECT_TRUE(snapshot.isAtLeast(262144));
    // One byte short. Counted as UTF-16 it would take 524286 bytes and wrongly pass.
    snapshot.string = QString(262143, QLatin1Char('a'));
    EXPECT_FALSE(snapshot.isAtLeast(262144));
}

} // namespace
