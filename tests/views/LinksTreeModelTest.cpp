#include "views/LinksTreeModel.h"

#include "support/ShownText.h"
#include "views/LinksTreeFixture.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace marbletray {
namespace {

using test::group;
using test::webLink;

class LinksTreeModelTest : public test::LinksTreeFixture
{};

QByteArray pngBytes(int side, QColor color = Qt::red)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// "name[members]" for every row, in order: the shape and names the model shows.
QString modelText(const LinksTreeModel& model, const QModelIndex& parent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const LinksTreeModel::Node* node = model.node(index);
        QString text = index.data().toString();
        // The index of each node answers for it: row, depth and parent agree with its place.
        if (node->row != row || node->depth != index.data(LinksTreeModel::LevelRole).toInt() ||
            model.indexOf(node->link->id) != index || model.parent(index) != parent) {
            text += QStringLiteral("!");
        }
        if (model.rowCount(index) > 0) {
            text += QLatin1Char('[') + modelText(model, index) + QLatin1Char(']');
        }
        rows << text;
    }
    return rows.join(QLatin1Char(','));
}

QString treeText(const std::vector<LinkItem>& items)
{
    QStringList rows;
    for (const LinkItem& item : items) {
        QString text = item.name;
        if (item.children && !item.children->empty()) {
            text += QLatin1Char('[') + treeText(*item.children) + QLatin1Char(']');
        }
        rows << text;
    }
    return rows.join(QLatin1Char(','));
}

// Every kind of store signal a view follows, counted.
struct ModelSignals
{
    explicit ModelSignals(const QAbstractItemModel& model)
        : reset(&model, &QAbstractItemModel::modelReset)
        , layout(&model, &QAbstractItemModel::layoutChanged)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
    {}
    QSignalSpy reset;
    QSignalSpy layout;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy changed;
};

TEST_F(LinksTreeModelTest, EveryEditKeepsTheModelInLineWithTheStore)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Edit
    {
        const char* name;
        std::function<void()> apply;
    };
    const auto renamed = [this](const char* name, const char* to) {
        LinkItem copy = *test::byName(store->links(), QString::fromUtf8(name));
        copy.name = QString::fromUtf8(to);
        store->updateLink(copy);
    };
    const std::vector<Edit> edits = {
        {"rename a nested link", [&] { renamed("x", "x2"); }},
        {"reorder the top level", [&] { store->moveLink(id("C"), std::nullopt, 0); }},
        {"move a link down its list", [&] { store->moveLink(id("C"), std::nullopt, 3); }},
        {"move a link into a nested group", [&] { store->moveLink(id("A"), id("G1"), 0); }},
        {"move a group out", [&] { store->moveLink(id("G2"), std::nullopt, 1); }},
        {"indent", [&] { store->indentLink(id("E")); }},
        {"outdent", [&] { store->outdentLink(id("x2")); }},
        {"add into the empty group", [&] { store->addLinkToGroup(webLink("new"), id("Empty")); }},
        {"add a group with members",
         [&] {
             store->addLink(group("Added", {webLink("p"), webLink("q")}));
         }},
        {"sort a group's members",
         [&] {
             LinkItem g = *test::byName(store->links(), QStringLiteral("Added"));
             std::reverse(g.children->begin(), g.children->end());
             store->updateLink(g, true, LinkStore::Children::Replace);
         }},
        {"remove a group", [&] { store->removeLink(*test::byName(store->links(), QStringLiteral("G0"))); }},
        {"replace the whole tree",
         [&] {
             store->setLinks({group("R", {group("S", {webLink("t")})}), webLink("u")});
         }},
        {"empty the tree", [&] { store->setLinks({}); }},
    };
    ASSERT_EQ(modelText(model), treeText(store->links()));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        EXPECT_EQ(modelText(model), treeText(store->links()));
    }
}

TEST_F(LinksTreeModelTest, ARenameChangesItsRowOnly)
{
    LinksTreeModel model(*store, &checker);
    const QPersistentModelIndex x = model.indexOf(id("x"));
    const QPersistentModelIndex m = model.indexOf(id("m"));
    ModelSignals seen(model);

    LinkItem copy = *model.node(id("x"))->link;
    copy.name = QStringLiteral("renamed");
    store->updateLink(copy);

    EXPECT_EQ(seen.reset.size() + seen.layout.size() + seen.inserted.size() + seen.removed.size() +
                  seen.moved.size(),
              0);
    ASSERT_EQ(seen.changed.size(), 1);
    EXPECT_EQ(seen.changed.at(0).at(0).toModelIndex(), QModelIndex(x));
    ASSERT_TRUE(x.isValid());
    EXPECT_EQ(x.data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(m.data().toString(), QStringLiteral("m"));
}

TEST_F(LinksTreeModelTest, AReorderWithinAListIsOneMove)
{
    LinksTreeModel model(*store, &checker);
    const QPersistentModelIndex a = model.indexOf(id("A"));
    const QPersistentModelIndex c = model.indexOf(id("C"));
    const QPersistentModelIndex x = model.indexOf(id("x"));
    ModelSignals seen(model);

    store->moveLink(id("C"), std::nullopt, 0); // C A B G0 E Empty
    store->moveLink(id("A"), std::nullopt, 3); // C B A G0 E Empty

    EXPECT_EQ(seen.moved.size(), 2);
    EXPECT_EQ(seen.reset.size() + seen.inserted.size() + seen.removed.size(), 0);
    EXPECT_EQ(c.row(), 0);
    EXPECT_EQ(a.row(), 2);
    EXPECT_TRUE(x.isValid());
    EXPECT_EQ(modelText(model), treeText(store->links()));
}

TEST_F(LinksTreeModelTest, AMoveIntoAGroupIsOneMoveOfThatRow)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex a = model.indexOf(id("A"));
    const QPersistentModelIndex b = model.indexOf(id("B"));
    const QPersistentModelIndex g2 = model.indexOf(id("G2"));
    ModelSignals seen(model);

    store->moveLink(id("A"), id("G1"), 0);

    ASSERT_EQ(seen.moved.size(), 1);
    EXPECT_FALSE(seen.moved.at(0).at(0).toModelIndex().isValid());
    EXPECT_EQ(seen.moved.at(0).at(1).toInt(), 0);
    EXPECT_EQ(seen.moved.at(0).at(3).toModelIndex(), model.indexOf(id("G1")));
    EXPECT_EQ(seen.moved.at(0).at(4).toInt(), 0);
    EXPECT_EQ(seen.removed.size() + seen.inserted.size() + seen.reset.size() + seen.layout.size(), 0);
    // The row itself went along: its index follows it.
    ASSERT_TRUE(a.isValid());
    EXPECT_EQ(a.parent(), model.indexOf(id("G1")));
    EXPECT_EQ(a.row(), 0);
    EXPECT_EQ(a.data(LinksTreeModel::LevelRole).toInt(), 2);
    EXPECT_EQ(b.row(), 0);
    EXPECT_EQ(g2.row(), 1);
    EXPECT_EQ(model.node(id("A"))->depth, 2);
    EXPECT_EQ(modelText(model), treeText(store->links()));
}

// Each edit of one node signals that node's row only: no reset, no new layout, no other row.
struct OneRowEdit
{
    const char* name;
    const char* node;
    std::function<void(LinkStore&, const std::function<QUuid(const char*)>&)> apply;
    int changed;  ///< dataChanged signals
    int moved;    ///< rowsMoved signals
    int inserted; ///< rowsInserted signals
    int removed;  ///< rowsRemoved signals
};

class LinksTreeModelEditTest : public test::LinksTreeFixture, public ::testing::WithParamInterface<OneRowEdit>
{};

TEST_P(LinksTreeModelEditTest, SignalsItsOwnRowOnly)
{
    const OneRowEdit& edit = GetParam();
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QUuid target = edit.node ? id(edit.node) : QUuid();
    // A minute on: every edit that stamps a date stamps a new one.
    const test::FakeClock::Guard clock = test::FakeClock::install(QDateTime::currentDateTimeUtc().addSecs(60));
    ModelSignals seen(model);

    edit.apply(*store, [this](const char* name) { return id(name); });

    EXPECT_EQ(seen.reset.size(), 0);
    EXPECT_EQ(seen.layout.size(), 0);
    EXPECT_EQ(seen.changed.size(), edit.changed);
    EXPECT_EQ(seen.moved.size(), edit.moved);
    EXPECT_EQ(seen.inserted.size(), edit.inserted);
    EXPECT_EQ(seen.removed.size(), edit.removed);
    for (const QList<QVariant>& signal : seen.changed) {
        EXPECT_EQ(model.node(signal.at(0).toModelIndex())->link->id, target);
        EXPECT_EQ(signal.at(0).toModelIndex(), signal.at(1).toModelIndex());
    }
    EXPECT_EQ(modelText(model), treeText(store->links()));
}

const OneRowEdit oneRowEdits[] = {
    {"rename", "x", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("x"));
         copy.name = QStringLiteral("renamed");
         s.updateLink(copy);
     }, 1, 0, 0, 0},
    {"noteSave", "m", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("m"));
         copy.noteContent = QStringLiteral("typed");
         copy.contentModifiedAt = QDateTime::currentDateTimeUtc();
         s.updateLink(copy, false);
     }, 1, 0, 0, 0},
    {"renameGroup", "G1", [](LinkStore& s, auto id) {
         LinkItem copy = *s.link(id("G1"));
         copy.name = QStringLiteral("renamed");
         s.updateLink(copy);
     }, 1, 0, 0, 0},
    {"reorderDown", "A", [](LinkStore& s, auto id) { s.moveLink(id("A"), std::nullopt, 3); }, 1, 1, 0, 0},
    {"moveOut", "x", [](LinkStore& s, auto id) { s.moveLink(id("x"), std::nullopt, 0); }, 1, 1, 0, 0},
    {"indent", "E", [](LinkStore& s, auto id) { s.indentLink(id("E")); }, 1, 1, 0, 0},
    {"outdent", "m", [](LinkStore& s, auto id) { s.outdentLink(id("m")); }, 1, 1, 0, 0},
    {"addToGroup", nullptr, [](LinkStore& s, auto id) { s.addLinkToGroup(webLink("new"), id("Empty")); }, 0,
     0, 1, 0},
    {"delete", nullptr, [](LinkStore& s, auto id) { s.removeLink(*s.link(id("G1"))); }, 0, 0, 0, 1},
    {"deleteTop", nullptr, [](LinkStore& s, auto id) { s.removeLink(*s.link(id("B"))); }, 0, 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Edits, LinksTreeModelEditTest, ::testing::ValuesIn(oneRowEdits),
                         [](const ::testing::TestParamInfo<OneRowEdit>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LinksTreeModelTest, SeveralTopLevelRowsMovedAtOnceAreMovesOnly)
{
    LinksTreeModel model(*store, &checker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex x = model.indexOf(id("x"));
    ModelSignals seen(model);

    store->moveLinks({0, 3}, 5); // B C E A G0 Empty

    EXPECT_EQ(topNames(), QStringList({"B", "C", "E", "A", "G0", "Empty"}));
    EXPECT_EQ(seen.moved.size(), 2);
    EXPECT_EQ(seen.removed.size() + seen.inserted.size() + seen.reset.size() + seen.layout.size(), 0);
    EXPECT_TRUE(x.isValid());
    EXPECT_EQ(modelText(model), treeText(store->links()));
}

TEST_F(LinksTreeModelTest, EachFaviconIsDecodedOncePerLinkAndBytes)
{
    LinkItem web = webLink("W");
    web.faviconData = pngBytes(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    const qint64 decoded = model.favicon(*model.node(web.id)).cacheKey();
    ASSERT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16));
    const auto sameImage = [&] { return model.favicon(*model.node(web.id)).cacheKey() == decoded; };

    LinkItem other = *model.node(id("B"))->link;
    other.name = QStringLiteral("B2");
    store->updateLink(other);
    EXPECT_TRUE(sameImage()) << "another link's edit";
    LinkItem renamed = *model.node(web.id)->link;
    renamed.name = QStringLiteral("W2");
    store->updateLink(renamed);
    EXPECT_TRUE(sameImage()) << "a rename";
    store->moveLink(web.id, id("G1"), 0);
    EXPECT_TRUE(sameImage()) << "a move into a group, which makes its row anew";

    // New bytes: a new image.
    std::vector<LinkItem> tree = store->links();
    std::function<void(std::vector<LinkItem>&)> setIcon = [&](std::vector<LinkItem>& list) {
        for (LinkItem& item : list) {
            if (item.id == web.id) {
                item.faviconData = pngBytes(24);
            }
            if (item.children) {
                setIcon(item.children->edit());
            }
        }
    };
    setIcon(tree);
    store->setLinks(tree);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(24, 24));
}

TEST_F(LinksTreeModelTest, AFaviconIsDecodedWhenItsRowIsFirstDrawn)
{
    // A large tree opens without decoding the favicons of rows never shown.
    LinkItem web = webLink("W");
    web.faviconData = pngBytes(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    const LinksTreeModel::Node& node = *model.node(web.id);
    EXPECT_FALSE(node.favicon.has_value());
    EXPECT_EQ(model.favicon(node).size(), QSize(16, 16));
    EXPECT_TRUE(node.favicon.has_value());
}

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

    QSignalSpy updated(&model, &LinksTreeModel::updated);
    store->moveLink(id("A"), id("G1"), 0);
    store->moveLink(id("m"), std::nullopt, 0);
    const LinkItem e = *test::byName(store->links(), QStringLiteral("E"));
    store->removeLink(e);
    EXPECT_EQ(updated.size(), 3);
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
    const auto png = [](int side) { return pngBytes(side); };
    EXPECT_EQ(LinksTreeModel::decodeFavicon(png(32)).size(), QSize(32, 32));
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(png(2048)).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray("not an image")).isNull());
    EXPECT_TRUE(LinksTreeModel::decodeFavicon(QByteArray()).isNull());

    LinkItem web = webLink("W");
    web.faviconData = png(16);
    store->addLink(web);
    LinksTreeModel model(*store, &checker);
    EXPECT_EQ(model.favicon(*model.node(web.id)).size(), QSize(16, 16));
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
    QSignalSpy allChanges(&model, &QAbstractItemModel::dataChanged);
    // Changes of the broken state only (an edit of the row signals its own change).
    const auto changed = [&allChanges] {
        QList<QList<QVariant>> broken;
        for (const QList<QVariant>& signal : allChanges) {
            if (signal.at(2).value<QList<int>>().contains(LinksTreeModel::BrokenRole)) {
                broken << signal;
            }
        }
        return broken;
    };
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
    EXPECT_TRUE(changed().isEmpty());
    checker.answer(1, true);
    EXPECT_FALSE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());

    moved.path = missing;
    store->updateLink(moved);
    ASSERT_EQ(checker.requests().size(), 3u);
    checker.answer(2, false);
    EXPECT_TRUE(model.indexOf(file.id).data(LinksTreeModel::BrokenRole).toBool());
    EXPECT_EQ(changed().size(), 1);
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
        // As written, on one line: a line break shows as its symbol.
        EXPECT_EQ(test::shownToolTip(model.index(0, 0).data(Qt::ToolTipRole).toString()),
                  QString(path).replace(QLatin1Char('\n'), QChar(0x240A)));
    }
}

} // namespace
} // namespace marbletray
