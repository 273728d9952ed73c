#include "views/LinksTreeModel.h"

#include "support/ShownText.h"
#include "views/LinksTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSignalSpy>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

class LinksTreeModelTest : public test::LinksTreeFixture
{};

TEST_F(LinksTreeModelTest, MirrorsTheStoreThroughEdits)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 6);
    const QModelIndex g0 = model.indexOf(id("G0"));
    EXPECT_EQ(model.rowCount(g0), 2);
    const QModelIndex x = model.indexOf(id("x"));
    EXPECT_EQ(x.data().toString(), QStringLiteral("x"));
    EXPECT_EQ(x.data(LinksTreeModel::LevelRole).toInt(), 3);
    EXPECT_EQ(x.parent().data().toString(), QStringLiteral("G2"));

    QSignalSpy rebuilt(&model, &LinksTreeModel::rebuilt);
    store->moveLink(id("A"), id("G1"), 0);
    store->moveLink(id("m"), std::nullopt, 0);
    const LinkItem e = *test::byName(store->links(), QStringLiteral("E"));
    store->removeLink(e);
    EXPECT_EQ(rebuilt.size(), 3);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("m"));
    const LinksTreeModel::Node* a = model.node(id("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->depth, 2);
    EXPECT_EQ(a->parent->link->name, QStringLiteral("G1"));
    EXPECT_EQ(model.node(QUuid::createUuid()), nullptr);
    EXPECT_FALSE(model.indexOf(QUuid::createUuid()).isValid());
}

TEST_F(LinksTreeModelTest, ListsGroupsInPreOrderWithDepths)
{
    LinksTreeModel model(*store, &checker);
    QStringList seen;
    for (const LinksTreeModel::Node* node : model.groupsInOrder()) {
        seen << QStringLiteral("%1:%2").arg(node->link->name).arg(node->depth);
    }
    EXPECT_EQ(seen, QStringList({"G0:0", "G1:1", "G2:2", "Empty:0"}));
}

TEST_F(LinksTreeModelTest, DecodesFaviconsOnceAndRefusesOversizedImages)
{
    auto png = [](int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    EXPECT_EQ(LinksTreeModel::decodeFavicon(png(32)).size(), QSize(32, 32));
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(png(2048)).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray("not an image")).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray()).isNull());

    LinkItem web = webLink("W");
    web.faviconData = png(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    EXPECT_EQ(model.node(web.id)->favicon.size(), QSize(16, 16));
}

TEST_F(LinksTreeModelTest, FlagsMissingFilesOnlyForTheirCurrentPath)
{
    const QString present = env.writeFile(QStringLiteral("here.txt"), "x");
    const QString missing = env.filesDir() + QStringLiteral("/gone.txt");
    LinkItem file = LinkItem::make(QStringLiteral("F"), missing, LinkType::File);
    LinkItem note = LinkItem::makeNote(QStringLiteral("N"));
    store->addLink(file);
    store->addLink(note);
    LinksTreeModel model(*store, &checker);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only the file is tested; web links, groups and notes never are.
    ASSERT_EQ(checker.requests().size(), 1u);
    EXPECT_EQ(checker.requests()[0].path, missing);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());

    // The path changes before the answer: the late answer for the old path is ignored.
    LinkItem moved = *model.node(file.id)->link;
    moved.path = present;
    store->updateLink(moved);
    ASSERT_EQ(checker.requests().size(), 2u);
    checker.answer(0, false);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());
    EXPECT_TRUE(changed.isEmpty());
    checker.answer(1, true);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());

    moved.path = missing;
    store->updateLink(moved);
    ASSERT_EQ(checker.requests().size(), 3u);
    checker.answer(2, false);
    EXPECT_TRUE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(LinksTreeModelTest, PathToolTipsShowMarkupAsText)
{
    const QString paths[] = {
        QStringLiteral("/home/u/") + test::markup() + QStringLiteral(".pdf"),
        QStringLiteral("https://a.org/?q=<b>bold</b>&x=1"),
        QStringLiteral("/two  spaces/and\na line"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        LinkItem link = webLink("odd");
        link.path = path;
        store->setLinks({link});
        LinksTreeModel model(*store, &checker);
        EXPECT_EQ(test::shownToolTip(model.index(0, 0).data(Qt::ToolTipRole).toString()), path);
    }
}

} // namespace
} // namespace marbletray
