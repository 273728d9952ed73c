/*
 * Tests the info sheet by building it with a chosen opener and options, then finding its child
 * widgets by object name and clicking or measuring them. A fake workspace records the addresses
 * the sheet opens, while the tip button has to go through the opener passed in. Debug mode is a
 * switch shared by the whole program, so it outlives both the view and the fixture and has to be
 * reset between tests.
 */
#include "services/InfoView.h"

#include "model/DebugModeManager.h"
#include "platform/Strings.h"
#include "views/WelcomeFeatureRow.h"

#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

const QUrl tipPage(QStringLiteral("https://tips.example.org/marbletray"));
const QUrl webSite(QStringLiteral("https://marbletray.example.org/"));

class InfoViewTest : public ::testing::Test
{
protected:
    // The expected texts, such as "Version 1.0", are English, so the language is fixed here and
    // not taken from the machine.
    void SetUp() override { Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)); }
    void TearDown() override
    {
        // A switch left on would fail the next test that expects to start in normal mode, such as
        // the one for the debug button.
        if (DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().disableDebugMode();
    }

    test::TempEnvironment m_env;
    test::FakeWorkspace m_workspace;
};

TEST_F(InfoViewTest, TipButtonOnlyWithAnAddressAndAnOpener)
{
    // The button needs both halves: a usable page and an opener. Each row after the first breaks
    // one of them, and an address with a user name and password counts as unusable even over
    // https.
    struct Case
    {
        const char* name;
        QUrl page;
        bool withOpener;
        bool shown;
    };
    const std::vector<Case> cases{
        {"https", tipPage, true, true},
        {"no address", QUrl(), true, false},
        {"http", QUrl(QStringLiteral("http://tips.example.org/marbletray")), true, false},
        {"user info", QUrl(QStringLiteral("https://me:pw@tips.example.org/marbletray")), true, false},
        {"no opener", tipPage, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        // Left empty, this std::function stands for a caller that offers no way to open the tip
        // page.
        std::function<void()> opener;
        if (c.withOpener)
            opener = [&opened] { ++opened; };
        InfoView view(m_workspace, opener, {c.page, webSite, QStringLiteral("1.2")});
        auto* tip = view.findChild<QPushButton*>(QStringLiteral("tipPushButton"));
        EXPECT_EQ(tip != nullptr, c.shown);
        // The subtitle belongs to the button: both are built or neither is.
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("tipSubtitleLabel")) != nullptr, c.shown);
        if (tip != nullptr) {
            EXPECT_EQ(tip->text(), qtTrId("tip.button"));
            QTest::mouseClick(tip, Qt::LeftButton);
            EXPECT_EQ(opened, 1);
        }
        // The tip goes through the opener, never straight to the desktop.
        EXPECT_TRUE(m_workspace.opened.empty());
    }
}

TEST_F(InfoViewTest, TheBuildsTipAddressDecides)
{
    // Empty unless the build configures a donation page.
    InfoView view(m_workspace, [] {});
    // The configured page differs between builds, so the expected result is computed with the
    // view's own address rule instead of being written down.
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("tipPushButton")) != nullptr,
              InfoView::isUsableAddress(InfoView::Options::configured().tipPage));
    EXPECT_EQ(InfoView::Options::configured().version, QStringLiteral(MARBLETRAY_VERSION));
}

TEST_F(InfoViewTest, FixedWindowModalSheetWithTheEightFeatures)
{
    QWidget parent;
    InfoView view(m_workspace, {}, {QUrl(), QUrl(), QStringLiteral("1.2")}, &parent);
    // 360 wide, or what the footer needs; 520 high, less only where the screen is smaller.
    EXPECT_EQ(view.size(), QSize(std::max(360, view.minimumWidth()), 520));
    // Equal limits make the width fixed. The size check above takes its width from this minimum: a
    // minimum of 400 expects 400, while 300 would still expect 360.
    EXPECT_EQ(view.minimumWidth(), view.maximumWidth());
    EXPECT_EQ(view.maximumHeight(), 520);
    EXPECT_EQ(view.windowModality(), Qt::WindowModal);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("appNameLabel"))->text(), QStringLiteral("marbleTray"));

    const QList<WelcomeFeatureRow*> rows = view.findChildren<WelcomeFeatureRow*>();
    const QStringList titleKeys{
        QStringLiteral("welcome.featureFolders"), QStringLiteral("welcome.featureFiles"),
        QStringLiteral("welcome.featureWeb"),     QStringLiteral("welcome.featureNetwork"),
        QStringLiteral("pro.featureShortcut"),    QStringLiteral("pro.featureSync"),
        QStringLiteral("pro.featureMenuletIcon"), QStringLiteral("pro.featureWidgets"),
    };
    // The loop reads both lists by the same index, so a different length has to stop the test
    // here. The order of the rows counts as well.
    ASSERT_EQ(rows.size(), titleKeys.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = titleKeys.at(i);
        EXPECT_EQ(rows.at(i)->titleLabel()->text(), Strings::text(key));
        // Looked up before they are handed on: no raw key shows.
        EXPECT_NE(rows.at(i)->titleLabel()->text(), key);
        // A subtitle's key is the title's key plus "Desc", such as "pro.featureSyncDesc". A lookup
        // that fails would show that key, so only its absence is checked, not the wording.
        EXPECT_NE(rows.at(i)->subtitleLabel()->text(), key + QStringLiteral("Desc"));
    }
}

TEST_F(InfoViewTest, NoFooterTextIsCut)
{
    // Each label and button of the footer gets the width its text needs in its own font,
    // in both states of the debug button.
    QWidget parent;
    // The switch is flipped only when it differs from the wanted state, and before the view is
    // built, so the view is laid out from the start with that state's button text.
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "normal");
        if (debug != DebugModeManager::shared().isDebugMode())
            DebugModeManager::shared().toggle();
        InfoView view(m_workspace, {}, {QUrl(), webSite, QStringLiteral("1.2.3")}, &parent);
        view.show();
        // Lets the layout finish; widths read before this could be those of an unfinished layout.
        QCoreApplication::processEvents();
        for (const char* name :
             {"versionLabel", "copyrightLabel", "debugModePushButton", "closePushButton"}) {
            auto* widget = view.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(widget) << name;
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << name;
        }
        EXPECT_GE(view.width(), InfoView::fixedWidth);
    }
}

TEST_F(InfoViewTest, VersionShowsPlainWithItsFallback)
{
    // A missing version falls back to 1.0, and one that looks like markup must appear letter by
    // letter, tags and entity included.
    struct Case
    {
        QString version;
        QString shown;
    };
    for (const Case& c : {Case{QStringLiteral("2.3.1"), QStringLiteral("Version 2.3.1")},
                          Case{QString(), QStringLiteral("Version 1.0")},
                          Case{QStringLiteral("<b>9</b>&amp;"), QStringLiteral("Version <b>9</b>&amp;")}}) {
        InfoView view(m_workspace, {}, {QUrl(), QUrl(), c.version});
        view.show();
        auto* label = view.findChild<QLabel*>(QStringLiteral("versionLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), c.shown);
    }
    // Built without options of its own, this view checks the plain-text rule on every label that
    // has text, not just the version.
    const InfoView configured(m_workspace, {});
    for (QLabel* label : configured.findChildren<QLabel*>()) {
        // Labels showing a picture have no text to mistake for markup.
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

TEST_F(InfoViewTest, GlobeOpensTheWebSite)
{
    {
        // The block ends this view before the unusable addresses are tried. The empty tip page has
        // no influence on the globe.
        InfoView view(m_workspace, {}, {QUrl(), webSite, QString()});
        auto* globe = view.findChild<QToolButton*>(QStringLiteral("webSiteToolButton"));
        ASSERT_NE(globe, nullptr);
        QTest::mouseClick(globe, Qt::LeftButton);
        ASSERT_EQ(m_workspace.opened.size(), 1u);
        EXPECT_EQ(m_workspace.opened.front(), webSite);
    }
    // The second address differs from the usable one only in its scheme, so the scheme alone is
    // enough to leave the button out.
    for (const QUrl& unusable : {QUrl(), QUrl(QStringLiteral("http://marbletray.example.org/")),
                                 QUrl(QStringLiteral("javascript:alert(1)"))}) {
        InfoView view(m_workspace, {}, {QUrl(), unusable, QString()});
        EXPECT_EQ(view.findChild<QToolButton*>(QStringLiteral("webSiteToolButton")), nullptr);
    }
}

TEST_F(InfoViewTest, DebugButtonFlipsTheSwitchAndFollowsIt)
{
    InfoView view(m_workspace, {});
    auto* button = view.findChild<QPushButton*>(QStringLiteral("debugModePushButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(DebugModeManager::shared().isDebugMode());
    EXPECT_EQ(button->text(), qtTrId("debug.enterMode"));
    // Only the change and the return to this look are checked, so the style itself can be altered
    // without touching the test.
    const QString offLook = button->styleSheet();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(DebugModeManager::shared().isDebugMode());
    EXPECT_EQ(button->text(), qtTrId("debug.exitMode"));
    EXPECT_NE(button->styleSheet(), offLook);

    // A switch flipped elsewhere shows at once.
    DebugModeManager::shared().toggle();
    // The button follows the shared switch and not its own clicks; a button that merely counted
    // clicks would still show the exit text here.
    EXPECT_EQ(button->text(), qtTrId("debug.enterMode"));
    EXPECT_EQ(button->styleSheet(), offLook);
}

TEST_F(InfoViewTest, CloseEndsTheSheetAndDebugModeOutlivesIt)
{
    QWidget parent;
    parent.show();
    // The view is on the heap because WA_DeleteOnClose makes Qt delete it; a local object would be
    // destroyed a second time at the end of the scope.
    auto* view = new InfoView(m_workspace, {}, {QUrl(), QUrl(), QString()}, &parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<InfoView> guard(view);
    view->open();
    ASSERT_TRUE(view->isVisible());
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("debugModePushButton")), Qt::LeftButton);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("closePushButton")), Qt::LeftButton);
    // Qt deletes a closed widget through the event loop, so right after the click it may be gone
    // or just hidden. The null test comes first so that a deleted view is not touched.
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    EXPECT_TRUE(DebugModeManager::shared().isDebugMode());
}

TEST_F(InfoViewTest, LongContentScrollsBetweenHeaderAndFooter)
{
    InfoView view(m_workspace, [] {}, {tipPage, webSite, QString()});
    view.show();
    // Positions and the scroll range are reliable only after the window has been shown and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, marbletray::test::waitMs));
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("featuresScrollArea"));
    ASSERT_NE(scroll, nullptr);
    auto* footerButton = view.findChild<QPushButton*>(QStringLiteral("closePushButton"));
    const int footerTop = footerButton->mapTo(&view, QPoint(0, 0)).y();
    // A maximum above 0 means the content is taller than the visible area. Without that, the
    // scrolling below would move nothing and prove nothing.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // An unchanged position after scrolling to the end shows that the footer is not part of the
    // scrolled content.
    EXPECT_EQ(footerButton->mapTo(&view, QPoint(0, 0)).y(), footerTop);
    EXPECT_LE(scroll->geometry().bottom(), footerTop);
}

} // namespace
} // namespace marbletray
