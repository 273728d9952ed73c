/*
 * Tests the update panel from outside, finding its parts by object name: which buttons exist,
 * which action each click or key runs, and how the height follows the content. makeView ties the
 * three actions to counters, so a test sees both that the right one ran and that the others did
 * not. The last test goes through UpdatePanelPresenter and checks that a second offer takes the
 * place of the first panel.
 */
#include "services/UpdateAvailableView.h"

#include "app/UpdatePanelPresenter.h"
#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "support/Waits.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

// The real English texts, so that the versions land in the message.
class UpdateAvailableViewTest : public ::testing::Test
{
protected:
    void SetUp() override { Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)); }
};

struct Counts
{
    int download = 0;
    int later = 0;
    int skip = 0;
};

// The actions hold counts by reference, so it has to outlive the view; the tests declare it first,
// and the view is destroyed before it.
std::unique_ptr<UpdateAvailableView> makeView(Counts& counts, bool showSkip,
                                              const QString& remote = QStringLiteral("1.5"),
                                              const QString& current = QStringLiteral("1.4"))
{
    return std::make_unique<UpdateAvailableView>(
        remote, current, showSkip, [&counts] { ++counts.download; }, [&counts] { ++counts.later; },
        [&counts] { ++counts.skip; });
}

TEST_F(UpdateAvailableViewTest, SkipLinkOnlyWithShowSkip)
{
    Counts counts;
    auto without = makeView(counts, false);
    EXPECT_EQ(without->findChild<QPushButton*>(QStringLiteral("skipPushButton")), nullptr);
    auto with = makeView(counts, true);
    auto* skip = with->findChild<QPushButton*>(QStringLiteral("skipPushButton"));
    ASSERT_NE(skip, nullptr);
    // Both views are shown before their heights are compared, so that each has been laid out for
    // its own content.
    with->show();
    without->show();
    EXPECT_GT(with->height(), without->height());
    QTest::mouseClick(skip, Qt::LeftButton);
    EXPECT_EQ(counts.skip, 1);
    EXPECT_EQ(counts.download + counts.later, 0);
}

TEST_F(UpdateAvailableViewTest, ReturnDownloadsAndEscapeDefersEachOnce)
{
    Counts counts;
    auto view = makeView(counts, true);
    view->show();
    // Key handling depends on focus, which a window can take only once it is on screen, so the
    // test waits for that and then puts the focus on the panel itself rather than on one of its
    // buttons.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), marbletray::test::waitMs));
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(counts.download, 1);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(counts.later, 1);
    // From the focused skip link, Return is still Download (once), never Skip.
    auto* skip = view->findChild<QPushButton*>(QStringLiteral("skipPushButton"));
    // Download stands at 1 from the first Return, so one more press must make it 2; a count of 3
    // would mean that the key was handled twice.
    skip->setFocus();
    QTest::keyClick(skip, Qt::Key_Return);
    EXPECT_EQ(counts.download, 2);
    EXPECT_EQ(counts.skip, 0);
    EXPECT_EQ(counts.later, 1);
}

TEST_F(UpdateAvailableViewTest, ButtonsRunTheirActions)
{
    Counts counts;
    auto view = makeView(counts, false);
    view->show();
    // Looked up as QAbstractButton, so the test does not depend on the exact button class.
    QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("downloadCapsuleButton")),
                      Qt::LeftButton);
    QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("laterCapsuleButton")),
                      Qt::LeftButton);
    EXPECT_EQ(counts.download, 1);
    EXPECT_EQ(counts.later, 1);
}

TEST_F(UpdateAvailableViewTest, VersionsShowAsPlainTextAndLongOnesGrowInHeightOnly)
{
    Counts counts;
    // Tests two things at once: the tags would vanish in a label that reads rich text, and the %2
    // would be replaced by the current version if the two versions were set in by separate arg
    // calls.
    const QString markup = QStringLiteral("<b>2.0</b> %2");
    auto view = makeView(counts, false, markup, QStringLiteral("1.4"));
    auto* message = view->findChild<QLabel*>(QStringLiteral("messageLabel"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    // The single arg call with both values fills %1 and %2 together and does not look at the
    // inserted text again.
    EXPECT_EQ(
        message->text(),
        Strings::text(QStringLiteral("update.available.message %@ %@"))
            .arg(PlainText::name(markup), PlainText::name(QStringLiteral("1.4"))));
    EXPECT_TRUE(message->text().contains(QStringLiteral("<b>2.0</b> %2")));
    view->show();
    const int shortHeight = view->height();

    // The version has 64 + 2 + 64 + 1 = 131 characters with a single space, so its long runs of
    // digits offer no place to break at a word. The panel must keep its width and grow in height
    // instead.
    auto tall = makeView(counts, false,
                         QString(64, QLatin1Char('9')) + QStringLiteral(" (") +
                             QString(64, QLatin1Char('8')) + QLatin1Char(')'));
    tall->show();
    EXPECT_EQ(tall->width(), UpdateAvailableView::panelWidth);
    EXPECT_EQ(view->width(), UpdateAvailableView::panelWidth);
    EXPECT_GT(tall->height(), shortHeight);
}

TEST_F(UpdateAvailableViewTest, ANewOfferReplacesTheOpenPanel)
{
    UpdatePanelPresenter presenter;
    Counts counts;
    UpdatePresenter::Offer offer;
    offer.remoteVersion = QStringLiteral("1.5");
    offer.currentVersion = QStringLiteral("1.4");
    offer.onLater = [&counts] { ++counts.later; };
    presenter.showUpdatePanel(offer);
    // A QPointer turns null when its widget is deleted, so the check below can accept a first
    // panel that is already gone as well as one that is only hidden.
    QPointer<QWidget> first = presenter.panel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    presenter.showUpdatePanel(offer);
    EXPECT_TRUE(presenter.isUpdatePanelOpen());
    EXPECT_NE(presenter.panel(), first.data());
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    // Closing must also clear the open state, which the replacement above had to leave set.
    presenter.closeUpdatePanel();
    EXPECT_FALSE(presenter.isUpdatePanelOpen());
}

} // namespace
} // namespace marbletray
