/*
 * Checks the row of launch buttons: its hover fade, which picture a slot gets, the glyph chip's
 * colours and sizes, and what a click does. Tests that need a manager build a Fixture, which wires
 * it to a recording app launcher and a fake workspace, so a click travels from button to manager
 * and ends in a list the test can read. The row tests hand over a list of slots and then address
 * the buttons by their place in buttons(). The picture tests work on the image and chip classes
 * directly, without a row.
 */
#include "menu/BriskLaunchRowView.h"
#include "launch/BriskLaunchManager.h"
#include "menu/BriskLaunchGlyphChip.h"
#include "menu/BriskLaunchIconButton.h"
#include "menu/BriskLaunchIconImage.h"
#include "menu/MenuIconCache.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/look/Motion.h"
#include "platform/settings/Defaults.h"
#include "support/FakeWorkspace.h"
#include "support/Images.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// Knows no applications and starts none: a launch only adds its id to `launched`, and a completion
// is called back at once, before launch() returns. Tests can therefore read the list right after a
// click.
class RecordingApps final : public DesktopApps
{
public:
    std::optional<DesktopAppEntry> find(const QString&) const override { return std::nullopt; }
    std::optional<QString> idForFile(const QString&) const override { return std::nullopt; }
    std::vector<DesktopAppEntry> applications() const override { return {}; }
    void launch(const QString& id, Launched completion) override
    {
        launched << id;
        if (completion)
            completion(std::nullopt);
    }
    // Records the MIME type in the same list as the ids and drops the completion.
    void launchDefaultFor(const QString& mimeType, Launched) override { launched << mimeType; }
    QStringList launched;
};

BriskLaunchApp webSlot(const QString& name, const QString& url)
{
    BriskLaunchApp app;
    app.name = name;
    app.urlString = url;
    return app;
}

// The id serves twice, as the file name under the applications directory and as the bundle
// identifier, so both lead to the same entry.
BriskLaunchApp appSlot(const QString& name, const QString& id)
{
    BriskLaunchApp app;
    app.name = name;
    app.path = QStringLiteral("/usr/share/applications/") + id;
    app.bundleIdentifier = id;
    return app;
}

// Member order matters: the environment is set up before Defaults::instance() is handed to the
// manager, and the manager, declared last, is destroyed before the workspace and apps it points
// to.
struct Fixture
{
    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    RecordingApps apps;
    BriskLaunchManager manager{Defaults::instance()};
    Fixture()
    {
        manager.setWorkspace(&workspace);
        manager.setDesktopApps(&apps);
        // This search neither looks anything up nor calls its completion, so a slot without
        // favicon bytes stays without them during a test.
        manager.setFaviconSearch([](const QUrl&, const QString&, BriskLaunchManager::FaviconCompletion) {});
    }
    ~Fixture()
    {
        // The destructor body runs before any member is destroyed, so the manager lets go of both
        // pointers while their targets still exist.
        manager.setWorkspace(nullptr);
        manager.setDesktopApps(nullptr);
    }
};

TEST(BriskLaunchRowViewTest, TheHoverHighlightFadesUnlessMotionIsReduced)
{
    Fixture f;
    BriskLaunchRowView row({webSlot(QStringLiteral("Site"), QStringLiteral("https://example.org/"))},
                           f.manager);
    row.resize(225, 44);
    row.show();
    ASSERT_EQ(row.buttons().size(), 1U);
    BriskLaunchIconButton* button = row.buttons().front();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);

    // The override is process-wide, not part of the fixture. It is set explicitly because the
    // result must not depend on the desktop's own setting, and cleared with nullopt at the end.
    Motion::setReducedForTesting(false);
    QCoreApplication::sendEvent(button, &enter);
    // No event loop has run since the enter event, so a timed fade cannot have reached its end
    // value of 0.1 yet.
    EXPECT_LT(button->highlight(), 0.1) << "fades in over 0.15 s";
    ASSERT_TRUE(test::waitFor([&] { return std::abs(button->highlight() - 0.1) < 1e-9; })) << button->highlight();
    QCoreApplication::sendEvent(button, &leave);
    ASSERT_TRUE(test::waitFor([&] { return std::abs(button->highlight()) < 1e-9; })) << button->highlight();

    Motion::setReducedForTesting(true);
    QCoreApplication::sendEvent(button, &enter);
    // With reduced motion the value must be final as soon as sendEvent returns, hence no wait
    // here.
    EXPECT_DOUBLE_EQ(button->highlight(), 0.1);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_DOUBLE_EQ(button->highlight(), 0.0);
    Motion::setReducedForTesting(std::nullopt);
}

} // namespace

TEST(BriskLaunchRowViewTest, PictureKinds)
{
    Fixture f;
    // The variants below are copies of this slot with one thing changed, so a different kind can
    // only come from that change.
    BriskLaunchApp favicon = webSlot(QStringLiteral("Site"), QStringLiteral("https://example.org"));
    favicon.faviconData = test::pngBytes();
    BriskLaunchApp bypassed = favicon;
    bypassed.bypassFavicon = true;
    BriskLaunchApp broken = favicon;
    broken.faviconData = QByteArrayLiteral("not an image");
    BriskLaunchApp none = webSlot(QStringLiteral("Bare"), QStringLiteral("https://example.org"));
    struct Case
    {
        BriskLaunchApp app;
        BriskLaunchIconImage::Kind kind;
    };
    // Only a web slot with decodable bytes and no bypass shows its favicon. Bypassed, undecodable
    // and absent favicons all fall back to the glyph, while an application slot gets its app icon.
    const Case cases[] = {{favicon, BriskLaunchIconImage::Kind::Favicon},
                          {bypassed, BriskLaunchIconImage::Kind::Glyph},
                          {broken, BriskLaunchIconImage::Kind::Glyph},
                          {none, BriskLaunchIconImage::Kind::Glyph},
                          {appSlot(QStringLiteral("Editor"), QStringLiteral("org.example.Editor.desktop")),
                           BriskLaunchIconImage::Kind::AppIcon}};
    for (const Case& c : cases) {
        EXPECT_EQ(BriskLaunchIconImage::kindOf(c.app), c.kind) << c.app.name.toStdString();
        const QPixmap picture = BriskLaunchIconImage::pixmap(c.app, 32, 2.0, Qt::black, f.manager);
        // The size is in device pixels: 32 at a ratio of 2.0 gives 64 by 64, for the fallback
        // pictures as well.
        EXPECT_EQ(picture.size(), QSize(64, 64));
        EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    }
    BriskLaunchIconImage image(favicon, f.manager);
    EXPECT_EQ(image.size(), QSize(32, 32));
    BriskLaunchGlyphChip chip(QStringLiteral("A"), std::nullopt);
    EXPECT_EQ(chip.size(), QSize(32, 32));
}

TEST(BriskLaunchRowViewTest, FaviconsAreDecodedOncePerSlot)
{
    Fixture f;
    MenuIconCache cache;
    BriskLaunchApp site = webSlot(QStringLiteral("Site"), QStringLiteral("https://example.org"));
    site.faviconData = test::pngBytes(Qt::blue);
    const QPixmap first = BriskLaunchIconImage::pixmap(site, 32, 1.0, Qt::black, f.manager, &cache);
    const QPixmap again = BriskLaunchIconImage::pixmap(site, 32, 1.0, Qt::black, f.manager, &cache);
    // Copies of a QPixmap share their data and keep the same cacheKey, while a second decode would
    // have a new one. Equal keys thus show that the second call was answered from the cache.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    // New bytes are a new picture.
    site.faviconData = test::pngBytes(Qt::green);
    // Name and address are unchanged here, so a cache that looked at those alone would give back
    // the blue picture.
    const QPixmap changed = BriskLaunchIconImage::pixmap(site, 32, 1.0, Qt::black, f.manager, &cache);
    EXPECT_NE(changed.cacheKey(), first.cacheKey());
    EXPECT_EQ(changed.toImage().pixelColor(16, 16), QColor(Qt::green));
}

TEST(BriskLaunchRowViewTest, GlyphChipColours)
{
    struct Case
    {
        QString glyph;
        std::optional<QString> key;
        QColor expected;
        qreal size;
    };
    const QColor primary(10, 20, 30);
    // The letter is drawn in black or white against its chip, at 0.56 of the side: 17.92 for 32.
    // The two glyphs given as UTF-8 bytes take the primary colour at 0.78, so 24.96. The four-byte
    // one fills two QChars and the three-byte one fills one, so QString length alone cannot tell
    // letter from glyph.
    const Case cases[] = {
        {QStringLiteral("A"), QStringLiteral("white"), Qt::black, 0.56 * 32},
        {QStringLiteral("A"), QStringLiteral("black"), Qt::white, 0.56 * 32},
        {QString::fromUtf8("\xF0\x9F\x9A\x80"), QStringLiteral("white"), primary, 0.78 * 32},
        {QString::fromUtf8("\xE6\xBC\xA2"), std::nullopt, primary, 0.78 * 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BriskLaunchGlyphChip::glyphColor(c.glyph, c.key, primary), c.expected)
            << c.glyph.toStdString();
        EXPECT_DOUBLE_EQ(BriskLaunchGlyphChip::glyphPixelSize(c.glyph, 32), c.size);
    }
    // Unknown and absent keys give the same grey chip.
    EXPECT_EQ(BriskLaunchGlyphChip::baseColor(QStringLiteral("nope")),
              BriskLaunchGlyphChip::baseColor(std::nullopt));
}

TEST(BriskLaunchRowViewTest, AClickLaunchesTheSlotItNames)
{
    Fixture f;
    const BriskLaunchApp editor =
        appSlot(QStringLiteral("Editor"), QStringLiteral("org.example.Editor.desktop"));
    const BriskLaunchApp site = webSlot(QStringLiteral("Site"), QStringLiteral("https://example.org/"));
    const BriskLaunchApp plain = webSlot(QStringLiteral("Plain"), QStringLiteral("ftp://example.org/"));
    // Empty slots get no button: these five slots give three buttons, with editor, site and plain
    // at places 0, 1 and 2.
    f.manager.setApps({editor, std::nullopt, site, plain, std::nullopt});
    BriskLaunchRowView row(f.manager.configuredApps(), f.manager);
    row.resize(225, 44);
    ASSERT_EQ(row.buttons().size(), 3U);
    EXPECT_EQ(row.buttons()[0]->toolTip().contains(QStringLiteral("Editor")), true);

    QTest::mouseClick(row.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(f.apps.launched, QStringList{QStringLiteral("org.example.Editor.desktop")});
    QTest::mouseClick(row.buttons()[1], Qt::LeftButton);
    // Must stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(f.workspace.opened.size(), 1U);
    EXPECT_EQ(f.workspace.opened.front(), QUrl(QStringLiteral("https://example.org/")));
    // Only http and https addresses are opened.
    QTest::mouseClick(row.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(f.workspace.opened.size(), 1U);

    // The slots change under the open row: a moved slot still launches, a removed one not.
    f.manager.setApps({std::nullopt, std::nullopt, std::nullopt, editor, std::nullopt});
    // The editor went from slot 0 to slot 3, yet button 0 still launches it, taking the count from
    // 1 to 2. The button must find its slot by what it holds, not by position.
    QTest::mouseClick(row.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(f.apps.launched.size(), 2);
    QTest::mouseClick(row.buttons()[1], Qt::LeftButton);
    // The site is no longer configured, so its button does nothing and the one earlier opening
    // remains the only one.
    EXPECT_EQ(f.workspace.opened.size(), 1U);
}

TEST(BriskLaunchRowViewTest, ButtonsShareTheWidthAndNamesStayPlain)
{
    Fixture f;
    std::vector<BriskLaunchApp> apps;
    for (int i = 0; i < 4; ++i)
        apps.push_back(
            webSlot(QStringLiteral("<b>Site %1</b>").arg(i), QStringLiteral("https://example.org")));
    BriskLaunchRowView row(apps, f.manager);
    row.resize(300, 44);
    row.show();
    // Lets the pending layout run; the widths read below are not settled before that.
    QCoreApplication::processEvents();
    const int width = row.buttons().front()->width();
    for (const BriskLaunchIconButton* button : row.buttons()) {
        // Widths are whole pixels, so a remainder that does not divide evenly may make buttons
        // differ by one.
        EXPECT_NEAR(button->width(), width, 1);
        EXPECT_EQ(button->height(), BriskLaunchIconButton::buttonHeight);
        // Markup in a name is shown as text.
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    }
}
