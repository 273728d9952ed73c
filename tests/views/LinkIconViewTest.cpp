#include "views/LinkIconView.h"

#include "views/BrokenLinkWarningView.h"

#include "platform/look/Palette.h"
#include "support/FakeExistenceChecker.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Whether the orange badge shows in the top-trailing corner of a rendered icon.
bool hasBadge(const LinkItem& link, bool broken)
{
    constexpr int side = 32;
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    LinkIconView::paint(painter, QRectF(16, 16, side, side), link, QImage(), broken, Qt::white);
    painter.end();
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    int hits = 0;
    for (int y = 8; y < 22; ++y) {
        for (int x = 38; x < 54; ++x) {
            const QColor c = image.pixelColor(x, y);
            hits += std::abs(c.red() - orange.red()) < 20 && std::abs(c.green() - orange.green()) < 20 &&
                    std::abs(c.blue() - orange.blue()) < 20;
        }
    }
    return hits > 5;
}

class LinkIconViewTest : public ::testing::Test
{
protected:
    test::TempEnvironment env;
    test::FakeExistenceChecker checker;
};

TEST_F(LinkIconViewTest, TheBadgeComesOnlyAfterTheCheckAndOnlyForFiles)
{
    const QString missing = env.filesDir() + QStringLiteral("/gone.txt");
    LinkItem file = LinkItem::make(QStringLiteral("F"), missing, LinkType::File);
    LinkIconView view(file, 16, &checker);
    EXPECT_TRUE(checker.requests().empty()); // not on screen yet
    view.show();
    ASSERT_EQ(checker.requests().size(), 1u);
    EXPECT_EQ(checker.requests()[0].path, missing);
    EXPECT_FALSE(view.isBroken());
    checker.answer(0, false);
    EXPECT_TRUE(view.isBroken());
    EXPECT_TRUE(hasBadge(file, view.isBroken()));

    // Web links, notes and groups are never checked and never badged, whatever the path.
    for (LinkItem other : {test::webLink("w", missing), LinkItem::makeNote(QStringLiteral("n")),
                           test::group(QStringLiteral("g"))}) {
        other.path = missing;
        view.setLink(other);
        EXPECT_FALSE(view.isBroken());
    }
    EXPECT_EQ(checker.requests().size(), 1u);
    EXPECT_FALSE(hasBadge(test::webLink("w"), false));
}

TEST_F(LinkIconViewTest, ANewPathChecksAgainAndALateAnswerIsIgnored)
{
    const QString first = env.filesDir() + QStringLiteral("/first");
    const QString second = env.writeFile(QStringLiteral("second"), "x");
    LinkItem file = LinkItem::make(QStringLiteral("F"), first, LinkType::File);
    LinkIconView view(file, 16, &checker);
    view.show();
    LinkItem moved = file;
    moved.path = second;
    view.setLink(moved);
    ASSERT_EQ(checker.requests().size(), 2u);
    // The answer for the new path comes first; the old one, arriving late, counts nothing.
    checker.answer(1, true);
    checker.answer(0, false);
    EXPECT_FALSE(view.isBroken());
    // A copy with the same path and kind is not checked again.
    moved.name = QStringLiteral("renamed");
    view.setLink(moved);
    EXPECT_EQ(checker.requests().size(), 2u);
}

TEST_F(LinkIconViewTest, AnswersForAGoneViewAreDropped)
{
    LinkItem file =
        LinkItem::make(QStringLiteral("F"), env.filesDir() + QStringLiteral("/x"), LinkType::File);
    auto view = std::make_unique<LinkIconView>(file, 16, &checker);
    view->show();
    view.reset();
    checker.answer(0, false); // must not touch the deleted view
    SUCCEED();
}

TEST_F(LinkIconViewTest, TheRealCheckerAnswersOnTheMainThread)
{
    ExistenceChecker real(1);
    LinkItem file =
        LinkItem::make(QStringLiteral("F"), env.filesDir() + QStringLiteral("/none"), LinkType::File);
    LinkIconView view(file, 16, &real);
    QSignalSpy broken(&view, &LinkIconView::brokenChanged);
    view.show();
    ASSERT_TRUE(broken.wait(5000));
    EXPECT_TRUE(view.isBroken());
}

TEST_F(LinkIconViewTest, WarningBoxShowsOnlyForAMissingFileOrFolder)
{
    const QString folder = env.filesDir();
    int located = 0;
    int deleted = 0;
    LinkItem link = LinkItem::make(QStringLiteral("F"), folder + QStringLiteral("/gone"), LinkType::File);
    BrokenLinkWarningView view(
        link, [&] { ++located; }, [&] { ++deleted; }, &checker);
    view.show();
    EXPECT_EQ(view.sizeHint().height(), 0);
    checker.answer(0, false);
    EXPECT_TRUE(view.isBroken());
    EXPECT_GT(view.sizeHint().height(), 0);
    view.findChild<QAbstractButton*>(QStringLiteral("locateButton"))->click();
    view.findChild<QAbstractButton*>(QStringLiteral("deleteLinkButton"))->click();
    EXPECT_EQ(located, 1);
    EXPECT_EQ(deleted, 1);

    // Another path: the previous answer stays until the new one comes.
    LinkItem other = link;
    other.path = folder; // a file link naming a folder counts as present
    view.setLink(other);
    EXPECT_TRUE(view.isBroken());
    checker.answer(1, true);
    EXPECT_FALSE(view.isBroken());
    EXPECT_EQ(view.sizeHint().height(), 0);

    // A web link never shows the box.
    view.setLink(test::webLink("w", folder + QStringLiteral("/gone")));
    EXPECT_FALSE(view.isBroken());
    EXPECT_EQ(checker.requests().size(), 2u);
}

} // namespace
} // namespace marbletray
