/*
 * Runs SettingsController against a real LinkStore holding a small tree of nested groups, without
 * building a window. A test selects an item by name, gives the controller a command, and then
 * compares the store's tree, its change signal, the modification times and the controller's state.
 * Much of it guards two rules: a command that changes nothing must leave no trace, and an edit
 * applies to the item as the store holds it now, not to the copy that was selected. The last tests
 * cover the static rules for type names and appearance, and how SettingsState is read from
 * Defaults.
 */
#include "settings/SettingsController.h"

#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::names;
using test::webLink;

// Top level: A, B, C, G0 "orange" { G1 { G2 { G3 { deep } }, f1 }, m }, Plain { inner }
class SettingsControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the language to English, so the texts do not depend on the machine's locale.
        Strings::install(*qApp, QLocale(QLocale::English));
        store = std::make_unique<LinkStore>(Defaults::instance());
        LinkItem g3 = group(QStringLiteral("G3"), {webLink(QStringLiteral("deep"))});
        LinkItem g2 = group(QStringLiteral("G2"), {g3});
        LinkItem g1 = group(QStringLiteral("G1"), {g2, webLink(QStringLiteral("f1"))});
        LinkItem g0 = group(QStringLiteral("G0"), {g1, webLink(QStringLiteral("m"))});
        g0.customIconColor = QStringLiteral("orange");
        store->setLinks({webLink(QStringLiteral("A")), webLink(QStringLiteral("B")),
                         webLink(QStringLiteral("C")), g0,
                         group(QStringLiteral("Plain"), {webLink(QStringLiteral("inner"))})});
        // The move and shift tests compare the bytes under linksKey() before and after a refused
        // command, so the tree is saved before a test begins.
        store->saveLinks(false);
        controller = std::make_unique<SettingsController>(
            *store, Defaults::instance(), SettingsState::initial(Defaults::instance(), false));
    }

    // Finds the item by name at any depth and returns a copy as the store holds it at this moment.
    // byName() gives null for an unknown name and the result is dereferenced unchecked, so ask
    // only for names that are in the tree, and keep names unique.
    LinkItem node(const QString& name) const { return *byName(store->links(), name); }
    void select(const QString& name) { controller->selectLink(node(name)); }
    // A link without a child list and a group with no members both give an empty list.
    QStringList childNames(const QString& name) const
    {
        const LinkItem n = node(name);
        return n.children ? names(*n.children) : QStringList();
    }

    test::TempEnvironment env;
    // Declared before the controller, which is built on a reference to it. Members are destroyed
    // in reverse order, so the controller goes first.
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<SettingsController> controller;
};

// ---- Bottom bar rules ------------------------------------------------------------------------

struct DestinationCase
{
    const char* selected; // empty: nothing
    bool canAddGroup;
    const char* destination; // empty: none
};

// GoogleTest finds PrintTo by its argument type and uses it to show the parameter. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << (*c.selected ? c.selected : "nothing");
}

class SettingsDestinationTest : public SettingsControllerTest,
                                public ::testing::WithParamInterface<DestinationCase>
{};

// A selected group is its own destination, a link inside a group gives that group, and a link at
// the top level gives none. The two answers are separate: G3 is still a destination while
// canAddGroup() is false for it, and for the link deep inside G3 canAddGroup() is true.
TEST_P(SettingsDestinationTest, NewGroupAndNewLinkFollowTheSelectionDepth)
{
    const DestinationCase& c = GetParam();
    if (*c.selected) {
        select(QString::fromUtf8(c.selected));
    }
    EXPECT_EQ(controller->canAddGroup(), c.canAddGroup);
    const std::optional<QUuid> destination = controller->selectedDestinationGroupId();
    if (*c.destination) {
        // The optional is compared with a plain id, so a missing destination fails here as well as
        // a wrong one.
        EXPECT_EQ(destination, node(QString::fromUtf8(c.destination)).id);
    } else {
        EXPECT_FALSE(destination);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, SettingsDestinationTest,
    ::testing::Values(DestinationCase{"", true, ""}, DestinationCase{"A", true, ""},
                      DestinationCase{"G0", true, "G0"}, DestinationCase{"m", true, "G0"},
                      DestinationCase{"G1", true, "G1"}, DestinationCase{"f1", true, "G1"},
                      DestinationCase{"G2", true, "G2"}, DestinationCase{"G3", false, "G3"},
                      DestinationCase{"deep", true, "G3"}));

TEST_F(SettingsControllerTest, NewLinkPostsItsDestinationOnce)
{
    std::vector<std::optional<QUuid>> posted;
    // Ends the connection when it is destroyed. It is declared after posted and so goes first,
    // which keeps the lambda from writing to a vector that no longer exists.
    QObject context;
    QObject::connect(&AppEvents::instance(), &AppEvents::openBriskAdd, &context,
                     [&posted](std::optional<QUuid> id) { posted.push_back(id); });
    controller->requestNewLink();
    select(QStringLiteral("m"));
    controller->requestNewLink();
    ASSERT_EQ(posted.size(), 2u);
    // Nothing was selected for the first request, so it carries no group. The second was made with
    // m selected and names m's group, G0.
    EXPECT_FALSE(posted[0]);
    EXPECT_EQ(posted[1], node(QStringLiteral("G0")).id);
}

// ---- Placement -------------------------------------------------------------------------------

struct PlacementCase
{
    const char* selected;
    const char* container; // empty: the top level
    int index;             // -1: last
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << (*c.selected ? c.selected : "nothing");
}

class SettingsPlacementTest : public SettingsControllerTest,
                              public ::testing::WithParamInterface<PlacementCase>
{};

TEST_P(SettingsPlacementTest, NewNotesAndGroupsGoNextToOrInsideTheSelection)
{
    const PlacementCase& c = GetParam();
    for (bool note : {true, false}) {
        // The first pass adds an item to the tree, so each pass starts from a newly built store
        // and controller. Otherwise the expected positions would be off by one in the second pass.
        SetUp();
        if (*c.selected) {
            select(QString::fromUtf8(c.selected));
        }
        QString createdName;
        if (note) {
            const std::optional<LinkItem> created = controller->createNote();
            ASSERT_TRUE(created);
            createdName = created->name;
        } else {
            controller->showAddGroup();
            // The blanks must survive: the group is looked up below under the name exactly as
            // typed.
            controller->setNewGroupName(QStringLiteral("  spaced  "));
            ASSERT_TRUE(controller->createGroup());
            createdName = QStringLiteral("  spaced  ");
            EXPECT_FALSE(controller->state().showingAddGroup);
            EXPECT_TRUE(controller->state().newGroupName.isEmpty());
        }
        const QStringList list =
            *c.container ? childNames(QString::fromUtf8(c.container)) : names(store->links());
        // Turns -1 into the last index. With C selected, A, B and C hold 0 to 2, so the new item
        // is expected at 3.
        const int at = c.index < 0 ? int(list.size()) - 1 : c.index;
        ASSERT_LT(at, list.size()) << c.selected;
        EXPECT_EQ(list.at(at), createdName) << c.selected << " note " << note;
        // The new item is selected, as the store holds it.
        ASSERT_TRUE(controller->state().selectedLink);
        EXPECT_EQ(controller->state().selectedLink->name, createdName);
        // The address field is filled from the new item, but editing has not started.
        EXPECT_EQ(controller->state().editingURL, controller->state().selectedLink->path);
        EXPECT_FALSE(controller->state().isEditingURL);
    }
}

// A selected link gets the new item directly after it, while a selected group takes it in as its
// last member. G3 accepts a new group here although canAddGroup() is false for it, so
// createGroup() does not depend on that answer.
INSTANTIATE_TEST_SUITE_P(Places, SettingsPlacementTest,
                         ::testing::Values(PlacementCase{"", "", -1}, PlacementCase{"C", "", 3},
                                           PlacementCase{"A", "", 1}, PlacementCase{"inner", "Plain", 1},
                                           PlacementCase{"G1", "G1", -1}, PlacementCase{"G0", "G0", -1},
                                           PlacementCase{"G3", "G3", -1},
                                           PlacementCase{"Plain", "Plain", -1}));

TEST_F(SettingsControllerTest, ANewNoteHasItsOwnPathAnEmptyTextAndNoIcon)
{
    const LinkItem first = *controller->createNote();
    const LinkItem second = *controller->createNote();
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(first.path.startsWith(QLatin1String(LinkItem::notePathPrefix)));
    // The path carries an identifier of its own, not the item's id, so neither can be worked out
    // from the other.
    EXPECT_FALSE(first.path.contains(uuidString(first.id)));
    EXPECT_EQ(first.noteContent, QString());
    EXPECT_FALSE(first.customIconName);
    EXPECT_TRUE(first.customIconColor);
}

TEST_F(SettingsControllerTest, AnItemWhoseGroupVanishedGoesToTheTopLevel)
{
    select(QStringLiteral("Plain"));
    const LinkItem plain = node(QStringLiteral("Plain"));
    // Another window deletes the group; this editor has not seen it go yet.
    QSignalBlocker blocker(store.get());
    store->removeLink(plain);
    blocker.unblock();
    // The controller still has Plain selected because the blocked signal never reached it. The
    // store no longer finds that group, so the note is added at the end of the top level instead
    // of being lost.
    const std::optional<LinkItem> note = controller->createNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(names(store->links()).last(), note->name);
    EXPECT_EQ(controller->state().selectedLink->id, note->id);
}

TEST_F(SettingsControllerTest, AGroupIsNotCreatedWithoutAName)
{
    controller->showAddGroup();
    const qsizetype before = LinkStore::countAllLinks(store->links());
    // No name has been entered since the dialog opened, so creation is refused and the number of
    // links stays the same.
    EXPECT_FALSE(controller->createGroup());
    EXPECT_EQ(LinkStore::countAllLinks(store->links()), before);
    controller->setNewGroupName(QStringLiteral("x"));
    controller->cancelAddGroup();
    EXPECT_FALSE(controller->state().showingAddGroup);
    // Cancelling also drops the typed name, so it cannot turn up the next time the dialog opens.
    EXPECT_TRUE(controller->state().newGroupName.isEmpty());
}

// ---- Note colour -----------------------------------------------------------------------------

TEST_F(SettingsControllerTest, ANoteTakesTheColourOfItsGroupElseARandomOneButGrey)
{
    // Gives Plain and G1 colours of their own beside G0's orange, so the cases can tell which
    // group a colour came from. The nearest coloured group wins: f1 lies in G1 inside G0 and gives
    // blue, while m lies directly in G0 and gives orange. G2 has no colour set here and takes G1's
    // blue.
    LinkItem green = node(QStringLiteral("Plain"));
    green.customIconColor = QStringLiteral("green");
    store->updateLink(green);
    LinkItem blueG1 = node(QStringLiteral("G1"));
    blueG1.customIconColor = QStringLiteral("blue");
    store->updateLink(blueG1);
    const struct
    {
        const char* selected;
        const char* color;
    } cases[] = {{"Plain", "green"}, {"inner", "green"}, {"m", "orange"}, {"G2", "blue"}, {"f1", "blue"}};
    QRandomGenerator random(7);
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsController::noteColorFor(*store, node(QString::fromUtf8(c.selected)), random),
                  QLatin1String(c.color))
            << c.selected;
    }
    const QStringList allowed = {QStringLiteral("red"),    QStringLiteral("orange"), QStringLiteral("yellow"),
                                 QStringLiteral("green"),  QStringLiteral("cyan"),   QStringLiteral("blue"),
                                 QStringLiteral("purple"), QStringLiteral("pink")};
    QSet<QString> seen;
    // Without a coloured group the key is drawn at random, both for no selection and for A at the
    // top level. That makes 200 seeds with two draws each, 400 in total, and fixed seeds make
    // every run draw the same keys.
    for (int seed = 0; seed < 200; ++seed) {
        QRandomGenerator seeded(seed);
        for (const std::optional<LinkItem>& selected :
             {std::optional<LinkItem>(), std::optional<LinkItem>(node(QStringLiteral("A")))}) {
            const QString key = SettingsController::noteColorFor(*store, selected, seeded);
            EXPECT_TRUE(allowed.contains(key)) << key.toStdString();
            seen.insert(key);
        }
    }
    // Each allowed colour has to turn up at least once. This catches a draw that leaves out one
    // end of the list, which the check inside the loop would let pass.
    EXPECT_EQ(seen.size(), allowed.size());
}

// ---- Tree commands ---------------------------------------------------------------------------

struct MoveCase
{
    const char* selected;
    SettingsController::MoveDirection direction;
    const char* container;
    const char* order; // comma-separated names after the command
    bool changes;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << (*c.selected ? c.selected : "nothing");
}

class SettingsMoveTest : public SettingsControllerTest, public ::testing::WithParamInterface<MoveCase>
{};

TEST_P(SettingsMoveTest, MovesAtTheEdgesChangeAndStampNothing)
{
    const MoveCase& c = GetParam();
    select(QString::fromUtf8(c.selected));
    const LinkItem before = node(QString::fromUtf8(c.selected));
    // Taken before the command, so that a refused move can be shown to have written nothing.
    const std::optional<QByteArray> saved = Defaults::instance().dataValue(store->linksKey());
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    controller->moveSelectedLink(c.direction);
    const QStringList list =
        *c.container ? childNames(QString::fromUtf8(c.container)) : names(store->links());
    EXPECT_EQ(list.join(QLatin1Char(',')), QLatin1String(c.order));
    // Only whether the store signalled matters here, not how many times.
    EXPECT_EQ(changed.count() > 0, c.changes);
    if (!c.changes) {
        // A new time, rewritten bytes or a pending sync would make a refused move look like an
        // edit, so each of them is checked.
        EXPECT_EQ(node(QString::fromUtf8(c.selected)).modifiedAt, before.modifiedAt);
        EXPECT_EQ(Defaults::instance().dataValue(store->linksKey()), saved);
        EXPECT_FALSE(store->isAutoSyncPending());
    }
    // The selection still names the moved link.
    EXPECT_EQ(controller->state().selectedLink->id, before.id);
}

using Dir = SettingsController::MoveDirection;
// The first and last places are tried at the top level and inside groups. The link deep is the
// only member of G3, so it is at both edges at once, and f1 moving up turns "G2,f1" into "f1,G2".
INSTANTIATE_TEST_SUITE_P(Edges, SettingsMoveTest,
                         ::testing::Values(MoveCase{"A", Dir::Up, "", "A,B,C,G0,Plain", false},
                                           MoveCase{"Plain", Dir::Down, "", "A,B,C,G0,Plain", false},
                                           MoveCase{"B", Dir::Up, "", "B,A,C,G0,Plain", true},
                                           MoveCase{"A", Dir::Down, "", "B,A,C,G0,Plain", true},
                                           MoveCase{"m", Dir::Down, "G0", "G1,m", false},
                                           // Reordering is always allowed, also inside a group at depth 2.
                                           MoveCase{"deep", Dir::Up, "G3", "deep", false},
                                           MoveCase{"f1", Dir::Up, "G1", "f1,G2", true}));

struct ShiftCase
{
    const char* selected;
    bool indent;
    const char* container; // where the link is afterwards; empty: the top level
    bool changes;
};

void PrintTo(const ShiftCase& c, std::ostream* os)
{
    *os << (c.indent ? "indent " : "outdent ") << c.selected;
}

class SettingsShiftTest : public SettingsControllerTest, public ::testing::WithParamInterface<ShiftCase>
{};

TEST_P(SettingsShiftTest, IndentAndOutdentGoOnlyWhereTheStoreWouldMove)
{
    const ShiftCase& c = GetParam();
    const QString name = QString::fromUtf8(c.selected);
    select(name);
    const LinkItem before = node(name);
    const std::optional<QByteArray> saved = Defaults::instance().dataValue(store->linksKey());
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    if (c.indent) {
        controller->indentSelectedLink();
    } else {
        controller->outdentSelectedLink();
    }
    // Looked up after the command, because the pointers in the location refer to the tree as it is
    // now. found() has to hold before the link is read below.
    const LinkLocation location = store->findLinkLocation(before.id);
    ASSERT_TRUE(location.found()) << "a refused move loses nothing";
    // A link at the top level has no parent, which becomes an empty name and so matches the empty
    // container of the case.
    EXPECT_EQ(location.parent ? location.parent->name : QString(), QString::fromUtf8(c.container));
    EXPECT_EQ(changed.count() > 0, c.changes);
    if (!c.changes) {
        EXPECT_EQ(location.link->modifiedAt, before.modifiedAt);
        EXPECT_EQ(Defaults::instance().dataValue(store->linksKey()), saved);
        EXPECT_FALSE(store->isAutoSyncPending());
    }
}

// The top level is depth 0 and a moved link may land no deeper than 2. Indenting m puts it in G1
// at depth 2, which is allowed, while f1 would reach depth 3 in G2 and stays. The link deep starts
// at depth 4, since the limit is applied to moves and not to the tree given to setLinks(), and one
// step out would still leave it at 3.
INSTANTIATE_TEST_SUITE_P(
    Depths, SettingsShiftTest,
    ::testing::Values(ShiftCase{"Plain", true, "G0", true}, // a group of one level lands at depth 1
                      ShiftCase{"m", true, "G1", true},     // into the group above, at depth 2
                      ShiftCase{"f1", true, "G1", false},   // G2 above is at depth 2: too deep
                      ShiftCase{"A", true, "", false},      // nothing above
                      ShiftCase{"C", true, "", false},      // B above is no group
                      ShiftCase{"f1", false, "G0", true},
                      ShiftCase{"deep", false, "G3", false}, // G2 is at depth 2: too deep
                      ShiftCase{"A", false, "", false}));    // already at the top

TEST_F(SettingsControllerTest, IndentAndOutdentAskTheStoresMoveRule)
{
    // Into G0 would put G1's deepest link below depth 2: refused, nothing stamped.
    select(QStringLiteral("G0"));
    const LinkItem g0 = node(QStringLiteral("G0"));
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    // Neither command has anywhere to go: G0 is already at the top level, and the item above it,
    // C, is no group.
    controller->outdentSelectedLink();
    controller->indentSelectedLink();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(node(QStringLiteral("G0")).modifiedAt, g0.modifiedAt);

    select(QStringLiteral("inner"));
    controller->outdentSelectedLink();
    // An outdented link comes directly after the group it left.
    EXPECT_EQ(names(store->links()).join(QLatin1Char(',')), QStringLiteral("A,B,C,G0,Plain,inner"));
    select(QStringLiteral("B"));
    // Two steps take B past C and then past G0, giving A, C, G0, B. Only then is a group directly
    // above it, and indenting adds B as that group's last member. The selection has to follow B
    // through both moves for this to work.
    controller->moveSelectedLink(Dir::Down);
    controller->moveSelectedLink(Dir::Down);
    controller->indentSelectedLink();
    EXPECT_EQ(childNames(QStringLiteral("G0")).join(QLatin1Char(',')), QStringLiteral("G1,m,B"));
}

// ---- Inspector edits -------------------------------------------------------------------------

TEST_F(SettingsControllerTest, EditsThatChangeNothingStampSaveAndPostNothing)
{
    const LinkItem stored = *controller->createNote();
    controller->selectLink(stored);
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    // Each of these commands sets the value the note already has. The controller has to compare
    // before it updates the store, or the note would get a new modification time for nothing.
    controller->setEditingName(stored.name);
    controller->renameSelected();
    controller->applyColor(*stored.customIconColor);
    controller->setColoredInMenu(true); // a note's default
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(node(stored.name).modifiedAt, stored.modifiedAt);
    // A choice equal to the default is stored explicitly, once.
    controller->applyIcon(QStringLiteral("note.text"));
    controller->applyIcon(QStringLiteral("note.text"));
    // The first call turns "no icon chosen" into a stored name and signals. The second finds the
    // same name and does nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(node(stored.name).customIconName, QStringLiteral("note.text"));
    changed.clear();

    select(QStringLiteral("A"));
    controller->startEditingURL(node(QStringLiteral("A")));
    // The blanks and the line break are trimmed before the comparison, so this counts as the
    // address A already has.
    controller->setEditingURL(QStringLiteral("  https://example.org/\n"));
    const LinkItem a = node(QStringLiteral("A"));
    EXPECT_TRUE(controller->saveEditingURL());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(node(QStringLiteral("A")).modifiedAt, a.modifiedAt);
    EXPECT_FALSE(controller->state().isEditingURL);
}

TEST_F(SettingsControllerTest, EditsChangeOneFieldStampAndKeepTheSelectionInStep)
{
    select(QStringLiteral("G1"));
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    controller->setEditingName(QStringLiteral(" Renamed "));
    controller->renameSelected();
    controller->applyColor(QStringLiteral("purple"));
    controller->applyIcon(QStringLiteral("star.fill"));
    controller->setColoredInMenu(true);
    // Four edits, one signal each: name, colour, icon and the menu setting.
    EXPECT_EQ(changed.count(), 4);
    const LinkItem g1 = node(QStringLiteral(" Renamed "));
    EXPECT_EQ(g1.customIconColor, QStringLiteral("purple"));
    EXPECT_EQ(g1.customIconName, QStringLiteral("star.fill"));
    EXPECT_EQ(g1.noteColoredInMenu, true);
    EXPECT_EQ(childNames(QStringLiteral(" Renamed ")).join(QLatin1Char(',')), QStringLiteral("G2,f1"));
    // Compares the whole item, so the selected copy must also carry the latest modification time.
    // A stale copy would show old values in the inspector.
    EXPECT_EQ(controller->state().selectedLink, g1);
}

TEST_F(SettingsControllerTest, AnEditAfterAMergeKeepsTheMergedChildren)
{
    select(QStringLiteral("Plain"));
    // A merge adds a member to the group after it was selected.
    LinkItem merged = node(QStringLiteral("Plain"));
    merged.children->push_back(webLink(QStringLiteral("fromRemote")));
    // Replace makes the store take over the child list of the passed item, which is how fromRemote
    // gets into the group.
    store->updateLink(merged, false, LinkStore::Children::Replace);
    controller->setEditingName(QStringLiteral("Kept"));
    controller->renameSelected();
    // The rename has to reach the stored group without bringing back the child list from the time
    // of selection, which held only inner.
    EXPECT_EQ(childNames(QStringLiteral("Kept")).join(QLatin1Char(',')), QStringLiteral("inner,fromRemote"));
}

TEST_F(SettingsControllerTest, AnEditOfALinkNoLongerHeldChangesNothing)
{
    select(QStringLiteral("B"));
    const LinkItem b = node(QStringLiteral("B"));
    // Keeps the controller from hearing of the removal, so B stays selected although the store no
    // longer has it.
    QSignalBlocker blocker(store.get());
    store->removeLink(b);
    blocker.unblock();
    const qint64 count = LinkStore::countAllLinks(store->links());
    controller->setEditingName(QStringLiteral("ghost"));
    controller->renameSelected();
    controller->applyColor(QStringLiteral("red"));
    controller->moveSelectedLink(Dir::Up);
    // Each command has to look B up again and stop when it is not found. Writing the selected copy
    // back would bring the deleted link to life again.
    EXPECT_EQ(LinkStore::countAllLinks(store->links()), count);
    EXPECT_EQ(byName(store->links(), QStringLiteral("ghost")), nullptr);
}

struct SortCase
{
    QStringList before;
    QStringList after;
};

TEST_F(SettingsControllerTest, SortingOrdersByNameStablyAndStampsOnlyTheGroup)
{
    // Digits are compared one character at a time, not as numbers: "Item 10" comes before "Item 2"
    // because 1 sorts before 2.
    const std::vector<SortCase> cases = {
        {{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma")},
         {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},
        {{QStringLiteral("Item 2"), QStringLiteral("Item 10")},
         {QStringLiteral("Item 10"), QStringLiteral("Item 2")}},
    };
    for (const SortCase& c : cases) {
        std::vector<LinkItem> items;
        for (const QString& name : c.before) {
            items.push_back(webLink(name));
        }
        EXPECT_EQ(names(SettingsController::sortedByName(items)), c.after);
    }
    // Equal names keep their order.
    std::vector<LinkItem> twins = {webLink(QStringLiteral("same")), webLink(QStringLiteral("Same"))};
    const std::vector<LinkItem> sortedTwins = SettingsController::sortedByName(twins);
    // The two names differ only in case and count as equal, so the first stays first. A comparison
    // that minds case would put "Same" before "same", and an unstable sort could swap them.
    EXPECT_EQ(sortedTwins[0].id, twins[0].id);

    LinkItem g = group(QStringLiteral("S"), {webLink(QStringLiteral("b")),
                                             group(QStringLiteral("a"), {webLink("z"), webLink("y")})});
    store->addLink(g);
    select(QStringLiteral("S"));
    const LinkItem childBefore = node(QStringLiteral("b"));
    controller->sortSelectedGroup();
    EXPECT_EQ(childNames(QStringLiteral("S")).join(QLatin1Char(',')), QStringLiteral("a,b"));
    // Sorting covers one level. The members of the nested group keep their order z, y.
    EXPECT_EQ(childNames(QStringLiteral("a")).join(QLatin1Char(',')), QStringLiteral("z,y"));
    // The new order belongs to the group, so a member that only changed its place keeps its
    // modification time.
    EXPECT_EQ(node(QStringLiteral("b")).modifiedAt, childBefore.modifiedAt);
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    controller->sortSelectedGroup();
    EXPECT_EQ(changed.count(), 0) << "an order that does not change is no edit";
}

TEST_F(SettingsControllerTest, ANewHostDropsTheOldFaviconBeforeTheSearch)
{
    LinkItem site = webLink(QStringLiteral("site"), QStringLiteral("http://localhost:1/a"));
    store->addLink(site);
    // The store's start-up clean-up lists the icon folder on a worker against the tree it
    // was built with (empty here): an icon written before it ran would count as an orphan.
    Dispatch::backgroundPool().waitForDone();
    const QString dir = env.dataHome() + QStringLiteral("/marbleTray/Favicons");
    QDir().mkpath(dir);
    // The icon file is named after the item's id, so changing the address does not change the file
    // name. That is why a new host needs the file removed explicitly.
    const QString file = dir + QLatin1Char('/') + uuidString(site.id) + QStringLiteral(".png");
    {
        // The braces close the file, so its contents are written out before the controller acts on
        // it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::pngBytes());
    }

    select(QStringLiteral("site"));
    controller->startEditingURL(node(QStringLiteral("site")));
    controller->setEditingURL(QStringLiteral("http://localhost:1/b"));
    controller->saveEditingURL();
    EXPECT_TRUE(QFileInfo::exists(file)) << "same host: the icon stays until a new one is found";

    controller->startEditingURL(node(QStringLiteral("site")));
    controller->setEditingURL(QStringLiteral("http://127.0.0.1:1/"));
    controller->saveEditingURL();
    EXPECT_FALSE(node(QStringLiteral("site")).faviconData);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(node(QStringLiteral("site")).path, QStringLiteral("http://127.0.0.1:1/"));
}

TEST_F(SettingsControllerTest, SavingAnUnchangedAddressStoresNothingAndSearchesAFavicon)
{
    // A local server that counts requests, which makes the icon search visible without reaching
    // the network.
    test::TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QString address = server.base() + QStringLiteral("/page");
    store->addLink(webLink(QStringLiteral("site"), address));
    select(QStringLiteral("site"));
    const LinkItem before = node(QStringLiteral("site"));
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);

    controller->startEditingURL(before);
    // The leading blank is trimmed, so the address equals the stored one. Saving then changes
    // nothing in the store but still starts a search.
    controller->setEditingURL(QLatin1Char(' ') + address);
    EXPECT_TRUE(controller->saveEditingURL());

    // The request arrives later, through the event loop, so the test waits for it. The checks on
    // the store come afterwards and so also cover what happened during the wait.
    EXPECT_TRUE(QTest::qWaitFor([&server] { return server.count(QStringLiteral("/page")) > 0; },
                                marbletray::test::waitMs))
        << "the search asks the page for its icons";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(node(QStringLiteral("site")).modifiedAt, before.modifiedAt);
}

// ---- Deletion --------------------------------------------------------------------------------

TEST_F(SettingsControllerTest, DeletingAParentClearsTheSelectionAndTombstonesTheStoredSubtree)
{
    // The selected link lies inside the group to be deleted, so its selection must not outlive the
    // group.
    select(QStringLiteral("f1"));
    controller->requestDelete(node(QStringLiteral("G1")));
    EXPECT_TRUE(controller->state().showingDeleteConfirmation);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("G1"))) << "asking deletes nothing";
    controller->confirmDelete();
    EXPECT_EQ(byName(store->links(), QStringLiteral("G1")), nullptr);
    // Nothing is selected in its place, unlike when the selected row itself is deleted, where a
    // neighbouring row takes over.
    EXPECT_FALSE(controller->state().selectedLink);
    EXPECT_FALSE(controller->state().linkToDelete);
    EXPECT_FALSE(controller->state().showingDeleteConfirmation);
    EXPECT_EQ(store->deletedTombstones().size(), 5u); // G1, G2, G3, deep, f1

    controller->requestDelete(node(QStringLiteral("A")));
    controller->cancelDelete();
    EXPECT_TRUE(byName(store->links(), QStringLiteral("A")));
    EXPECT_FALSE(controller->state().linkToDelete);
}

TEST_F(SettingsControllerTest, ADeleteRemovesTheStoredSubtreeNotTheAskedCopy)
{
    controller->requestDelete(node(QStringLiteral("Plain")));
    // A merge brings a member into the group while the confirmation is open.
    LinkItem merged = node(QStringLiteral("Plain"));
    merged.children->push_back(webLink(QStringLiteral("arrived")));
    store->updateLink(merged, false, LinkStore::Children::Replace);
    // Read before the deletion, because node() cannot be used for an item that is gone.
    const QString arrived = node(QStringLiteral("arrived")).stableId;
    controller->confirmDelete();
    EXPECT_EQ(byName(store->links(), QStringLiteral("Plain")), nullptr);
    EXPECT_EQ(byName(store->links(), QStringLiteral("arrived")), nullptr);
    EXPECT_TRUE(store->deletedTombstones().contains(arrived)) << "the stored member is tombstoned too";
    EXPECT_EQ(store->deletedTombstones().size(), 3u); // Plain, inner, arrived

    // A link deleted elsewhere meanwhile: confirming changes nothing more.
    controller->requestDelete(node(QStringLiteral("A")));
    {
        // The block ends with these braces, before the spy below is attached. The spy therefore
        // sees only what confirmDelete() causes.
        QSignalBlocker blocker(store.get());
        store->removeLink(node(QStringLiteral("A")));
    }
    const qint64 count = LinkStore::countAllLinks(store->links());
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    controller->confirmDelete();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(LinkStore::countAllLinks(store->links()), count);
    // The question is closed even though there was nothing left to delete.
    EXPECT_FALSE(controller->state().showingDeleteConfirmation);
}

struct DeleteCase
{
    const char* deleted;
    const char* selected; // afterwards
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.deleted;
}

class SettingsDeleteTest : public SettingsControllerTest, public ::testing::WithParamInterface<DeleteCase>
{};

TEST_P(SettingsDeleteTest, TheRowThatTakesTheDeletedRowsPlaceIsSelected)
{
    // The rows, every group open: A B C G0 G1 G2 G3 deep f1 m Plain inner.
    const DeleteCase& c = GetParam();
    // The deleted row has to be the selected one, since only then is a replacement looked for.
    select(QString::fromUtf8(c.deleted));
    controller->requestDelete(node(QString::fromUtf8(c.deleted)));
    controller->confirmDelete();
    EXPECT_EQ(byName(store->links(), QString::fromUtf8(c.deleted)), nullptr);
    ASSERT_TRUE(controller->state().selectedLink);
    // Compares with the stored item as a whole, so a selection with the right name but old
    // contents would fail.
    EXPECT_EQ(*controller->state().selectedLink, node(QString::fromUtf8(c.selected)));
    EXPECT_EQ(controller->state().editingName, QString::fromUtf8(c.selected))
        << "the inspector's fields follow";
}

// Rows are counted across group borders. Deleting deep leaves G3 empty and the next row, f1,
// belongs to G1. Deleting Plain takes inner with it, so no row follows and the last one left above
// is m, inside G0.
INSTANTIATE_TEST_SUITE_P(Places, SettingsDeleteTest,
                         ::testing::Values(DeleteCase{"B", "C"}, DeleteCase{"A", "B"},
                                           // A group goes with its members: the row after them.
                                           DeleteCase{"G2", "f1"},
                                           // The last member of groups: the next row in view.
                                           DeleteCase{"deep", "f1"}, DeleteCase{"m", "Plain"},
                                           // The last rows: the row above.
                                           DeleteCase{"inner", "Plain"}, DeleteCase{"Plain", "m"}));

// ---- Rules -----------------------------------------------------------------------------------

TEST(SettingsRulesTest, TypeNamesFollowKindAndScheme)
{
    // For files, folders, groups and notes the type settles the name. A Url is named by its
    // scheme, whatever its case, with ftps and ftp sharing one name. An unlisted scheme such as
    // gemini, or an address with no scheme at all, gets the general type.url.
    const struct
    {
        LinkType type;
        const char* path;
        const char* key;
    } cases[] = {
        {LinkType::File, "/a", "type.file"},
        {LinkType::Folder, "/a", "type.folder"},
        {LinkType::Group, "", "type.group"},
        {LinkType::Note, "brisknote://X", "type.note"},
        {LinkType::Url, "SMB://nas/share", "type.smb"},
        {LinkType::Url, "afp://m", "type.afp"},
        {LinkType::Url, "ftps://h", "type.ftp"},
        {LinkType::Url, "ftp://h", "type.ftp"},
        {LinkType::Url, "nfs://h", "type.nfs"},
        {LinkType::Url, "vnc://h", "type.vnc"},
        {LinkType::Url, "mailto:a@b.c", "type.email"},
        {LinkType::Url, "HTTPS://x", "type.web"},
        {LinkType::Url, "http://x", "type.web"},
        {LinkType::Url, "gemini://x", "type.url"},
        {LinkType::Url, "example.org", "type.url"},
    };
    for (const auto& c : cases) {
        LinkItem link;
        link.type = c.type;
        link.path = QString::fromUtf8(c.path);
        EXPECT_EQ(SettingsController::typeNameKey(link), QLatin1String(c.key)) << c.path;
    }
}

TEST(SettingsRulesTest, AppearanceChoicesByKind)
{
    // The smb and https rows have the same type, so the choices for a Url depend on its scheme
    // too: a share offers eight icons, a web link none, and both can be given a colour.
    const struct
    {
        LinkType type;
        const char* path;
        size_t icons;
        bool color;
        const char* defaultColor;
        bool colored;
    } cases[] = {
        {LinkType::Group, "", 80, true, "purple", false},
        {LinkType::Note, "brisknote://X", 5, true, "yellow", true},
        {LinkType::Url, "smb://nas", 8, true, "blue", false},
        {LinkType::Url, "https://x", 0, true, "green", false},
        {LinkType::File, "/a", 0, false, "gray", false},
        {LinkType::Folder, "/a", 0, false, "gray", false},
    };
    for (const auto& c : cases) {
        LinkItem link;
        link.type = c.type;
        link.path = QString::fromUtf8(c.path);
        const auto icons = SettingsController::iconChoices(link);
        // No list of choices and an empty list both count as 0 here.
        EXPECT_EQ(icons ? icons->size() : 0u, c.icons) << c.path;
        EXPECT_EQ(SettingsController::canPickColor(link), c.color);
        // The link was given neither a colour nor a menu setting, so these two calls return the
        // defaults for its kind.
        EXPECT_EQ(SettingsController::defaultColorKey(link), QLatin1String(c.defaultColor));
        EXPECT_EQ(SettingsController::coloredInMenu(link), c.colored);
    }
}

TEST(SettingsStateTest, PreferencesFallBackAsTheRegistrationReadsThem)
{
    test::TempEnvironment env;
    Defaults& defaults = Defaults::instance();
    // Nothing has been stored in this environment yet, so the values checked below are the
    // fallbacks.
    SettingsState fresh = SettingsState::initial(defaults, false);
    EXPECT_TRUE(fresh.confirmBeforeQuit);
    EXPECT_EQ(fresh.selectedMenuletIcon, QStringLiteral("link"));
    EXPECT_TRUE(fresh.globalShortcutEnabled);
    EXPECT_EQ(fresh.shortcutKeyCode, 7);
    EXPECT_EQ(fresh.shortcutModifiers, Shortcut::commandFlag | Shortcut::optionFlag);
    EXPECT_FALSE(fresh.selectedLink);
    EXPECT_EQ(fresh.dropTargetPosition, DropPosition::None);
    EXPECT_EQ(fresh.selectedSettingsTab, 0);

    defaults.setValue(QStringLiteral("ConfirmBeforeQuit"), QStringLiteral("no"));
    defaults.setValue(QStringLiteral("GlobalShortcutEnabled"), false);
    // A stored 0 must be told apart from a missing value, which would give the fallback 7.
    defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), 0);
    defaults.setValue(QStringLiteral("GlobalShortcutModifiers"), qint64(Shortcut::controlFlag));
    // The second argument comes back as launchAtLogin and is not read from a key set here.
    SettingsState stored = SettingsState::initial(defaults, true);
    EXPECT_TRUE(stored.confirmBeforeQuit) << "a text is no Boolean";
    EXPECT_FALSE(stored.globalShortcutEnabled);
    EXPECT_EQ(stored.shortcutKeyCode, 0) << "a stored 0 is the A key";
    EXPECT_EQ(stored.shortcutModifiers, Shortcut::controlFlag);
    EXPECT_TRUE(stored.launchAtLogin);

    defaults.setValue(QStringLiteral("ConfirmBeforeQuit"), false);
    defaults.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("star"));
    LinkStore store(defaults);
    // Starts from the older snapshot, in which the icon is still "link" and confirmation is on.
    // The new values can therefore only come from reading Defaults again when the signal below
    // arrives.
    SettingsController controller(store, defaults, fresh);
    Q_EMIT AppEvents::instance().generalSettingsChanged();
    EXPECT_FALSE(controller.state().confirmBeforeQuit);
    EXPECT_EQ(controller.state().selectedMenuletIcon, QStringLiteral("star"));
}

} // namespace
} // namespace marbletray
