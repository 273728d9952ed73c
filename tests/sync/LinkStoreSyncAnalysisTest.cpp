/*
 * Checks how the store compares its own links with an exported file: which changes and duplicate
 * groups come out, in which order, and which files are refused. A test puts one tree into the
 * store, encodes another as file data and has the store analyse it. The changes are then flattened
 * to strings, so that category, selection, names and details are compared in one step. Links pair
 * by identity first or by path and kind, and the dates then decide whose version wins. One test
 * goes on to apply the analysis, because a note's text and its other fields are dated separately.
 */
#include "platform/AppEvents.h"
#include "sync/ImportValidation.h"
#include "sync/SyncChangesFixture.h"

#include <QDir>
#include <QSignalSpy>

namespace marbletray {
namespace {

using test::documentOf;
using test::syncGroup;
using test::syncLink;
using test::syncT0;

class LinkStoreSyncAnalysisTest : public test::SyncChangesFixture
{
protected:
    // Replaces whatever the store held, so calls in one test don't build on each other. A refused
    // file is reported with its error, and the test goes on with an empty analysis, whose missing
    // changes then show up in the caller's comparison.
    SyncAnalysis analyze(const std::vector<LinkItem>& local, const QByteArray& file)
    {
        store.setLinks(local);
        QString error;
        std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(file, &error);
        EXPECT_TRUE(analysis) << error.toStdString();
        return analysis.value_or(SyncAnalysis());
    }
};

// One change per line: category, selected mark, local and file names, details.
QStringList describe(const SyncAnalysis& analysis)
{
    QStringList out;
    for (const SyncChange& change : analysis.changes) {
        // A side that is missing prints as "-", so an added link reads "added* -/G2" and a removed
        // one "removed* gone/-". The star stands for the selection the analysis made itself,
        // before anyone reviewed it.
        QString line = rawValue(change.category) + (change.isSelected ? QStringLiteral("*") : QString()) +
                       u' ' + (change.localLink ? change.localLink->name : QStringLiteral("-")) + u'/' +
                       (change.importedLink ? change.importedLink->name : QStringLiteral("-"));
        // Details are optional: a pair without differences has none and gets no parentheses, as in
        // "identical A/A".
        if (change.details) {
            line += QStringLiteral(" (") + *change.details + u')';
        }
        out << line;
    }
    return out;
}

TEST_F(LinkStoreSyncAnalysisTest, PairsAreClassifiedByTheirFourFieldsAndTheFilesDate)
{
    struct Case
    {
        const char* what;
        std::function<void(LinkItem& local, LinkItem& file)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"equal", [](LinkItem&, LinkItem&) {}, QStringLiteral("identical A/A")},
        {"differ only in kind and dates",
         [](LinkItem&, LinkItem& file) {
             // Neither the kind nor the dates count as a difference. The file's copy is 90 seconds
             // newer here and the pair is still identical, because a date only decides between
             // versions that differ.
             file.type = LinkType::Note;
             file.createdAt = syncT0.addDays(-3);
             file.modifiedAt = syncT0.addSecs(90);
         },
         QStringLiteral("identical A/A")},
        {"renamed in the file later",
         [](LinkItem&, LinkItem& file) {
             // The pair still matches after the rename because both copies carry the same
             // identity. One second is enough to make the file's version the newer one, so the
             // change is selected.
             file.name = QStringLiteral("B");
             file.modifiedAt = syncT0.addSecs(1);
         },
         QStringLiteral("updatedRemote* A/B (A \u2192 B)")},
        {"renamed at the same date", [](LinkItem&, LinkItem& file) { file.name = QStringLiteral("B"); },
         QStringLiteral("updatedLocal A/B (A \u2192 B)")},
        {"renamed within the second of the local edit",
         [](LinkItem& local, LinkItem& file) {
             // The local copy is 700 ms later than the file's, so the local version stands and
             // nothing is selected.
             local.modifiedAt = syncT0.addMSecs(700);
             file.name = QStringLiteral("B");
         },
         QStringLiteral("updatedLocal A/B (A \u2192 B)")},
        {"renamed the second after the local edit",
         [](LinkItem& local, LinkItem& file) {
             // With the local edit at 700 ms and the file's at 1000 ms, the file is ahead by only
             // 300 ms and still wins. Rounding the local date up to the next second would turn
             // this into a tie, which goes to the local side.
             local.modifiedAt = syncT0.addMSecs(700);
             file.name = QStringLiteral("B");
             file.modifiedAt = syncT0.addSecs(1);
         },
         QStringLiteral("updatedRemote* A/B (A \u2192 B)")},
        {"local edit newer",
         [](LinkItem& local, LinkItem& file) {
             local.modifiedAt = syncT0.addSecs(5);
             file.customIconColor = QStringLiteral("red");
         },
         QStringLiteral("updatedLocal A/A (color changed)")},
        {"no date on the local side",
         [](LinkItem& local, LinkItem& file) {
             // A side without a date loses to one that has a date. Here that makes the file's path
             // the newer one.
             local.modifiedAt.reset();
             file.path = QStringLiteral("https://example.org/moved");
         },
         QStringLiteral("updatedRemote* A/A (path changed)")},
        {"no date on the file side",
         [](LinkItem&, LinkItem& file) {
             // The reverse of the case before: an undated version in the file can't replace a
             // dated local one, so the change is listed but not selected.
             file.modifiedAt.reset();
             file.customIconName = QStringLiteral("star");
         },
         QStringLiteral("updatedLocal A/A (icon changed)")},
        {"name and path",
         [](LinkItem&, LinkItem& file) {
             file.name = QStringLiteral("B");
             file.path = QStringLiteral("https://example.org/moved");
         },
         QStringLiteral("updatedLocal A/B (A \u2192 B, path changed)")},
        {"all four, icon and colour set to absent",
         [](LinkItem& local, LinkItem& file) {
             // Only the local copy gets an icon and a colour, so the file's version lacks both.
             // Absent against present counts as a difference. The details come in a fixed order:
             // name, icon, colour, path.
             local.customIconName = QStringLiteral("star");
             local.customIconColor = QStringLiteral("red");
             file.name = QStringLiteral("B");
             file.path = QStringLiteral("https://example.org/moved");
         },
         QStringLiteral("updatedLocal A/B (A \u2192 B, icon changed, color changed, path changed)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkItem local = syncLink("A");
        // The file's copy is taken before the edit runs, so what a case changes on one side
        // doesn't reach the other. Fields that a case leaves alone are equal on both sides.
        LinkItem file = local;
        c.edit(local, file);
        EXPECT_EQ(describe(analyze({local}, documentOf({file}))), QStringList{c.expected});
        // The same link on both sides has one identity, so it must not be reported as its own
        // duplicate, even when its name or path differs.
        EXPECT_TRUE(analyze({local}, documentOf({file})).duplicateGroups.empty());
    }
}

// A note's text and rich text are compared as the sync merge compares them, dated by the
// date of the text (the link's own date when it has none): a newer one in the file is an
// update that Sync applies; an older one is listed and left.
TEST_F(LinkStoreSyncAnalysisTest, ANotesTextIsComparedAndAppliedByItsOwnDate)
{
    struct Case
    {
        const char* what;
        std::function<void(LinkItem& local, LinkItem& file)> edit;
        QString expected;
        bool fileTextKept; ///< after Sync, the note holds the file's text and its date
        QString name;      ///< after Sync
    };
    const QString changed = QStringLiteral(" (note text changed)");
    const Case cases[] = {
        {"text newer in the file",
         [](LinkItem&, LinkItem& file) {
             file.noteContent = QStringLiteral("typed there");
             file.contentModifiedAt = syncT0.addSecs(60);
         },
         QStringLiteral("updatedRemote* n/n") + changed, true, QStringLiteral("n")},
        {"text older in the file",
         [](LinkItem& local, LinkItem& file) {
             // The file's text keeps the date syncT0 and is therefore 60 seconds older than the
             // local one. It is reported as a difference, but Sync leaves the local text in place.
             local.contentModifiedAt = syncT0.addSecs(60);
             file.noteContent = QStringLiteral("typed there");
         },
         QStringLiteral("updatedLocal n/n") + changed, false, QStringLiteral("n")},
        {"text of the same second",
         [](LinkItem&, LinkItem& file) { file.noteContent = QStringLiteral("typed there"); },
         QStringLiteral("updatedLocal n/n") + changed, false, QStringLiteral("n")},
        {"equal text at different dates",
         [](LinkItem&, LinkItem& file) {
             // Both the text and the link are newer in the file, yet nothing differs, so there is
             // no update. The local text date stays as it was, which the check after Sync
             // confirms.
             file.contentModifiedAt = syncT0.addSecs(60);
             file.modifiedAt = syncT0.addSecs(60);
         },
         QStringLiteral("identical n/n"), false, QStringLiteral("n")},
        {"an absent text is an empty one",
         [](LinkItem& local, LinkItem& file) {
             // One side holds an empty text and the other none at all. Treating them as different
             // would offer an update that changes nothing the user can see.
             local.noteContent = QString();
             file.noteContent.reset();
             file.contentModifiedAt = syncT0.addSecs(60);
         },
         QStringLiteral("identical n/n"), false, QStringLiteral("n")},
        {"only the rich text differs, newer in the file",
         [](LinkItem&, LinkItem& file) {
             // The plain text is equal on both sides, so only a comparison that includes the rich
             // text finds this change.
             file.noteRTFData = QByteArray("{\\rtf1 {\\b the text}}");
             file.contentModifiedAt = syncT0.addSecs(60);
         },
         QStringLiteral("updatedRemote* n/n") + changed, true, QStringLiteral("n")},
        {"no text dates: the links' dates count",
         [](LinkItem& local, LinkItem& file) {
             // With neither text dated, the links' own dates are compared instead: the file is 60
             // seconds ahead and its text is taken.
             local.contentModifiedAt.reset();
             file.contentModifiedAt.reset();
             file.modifiedAt = syncT0.addSecs(60);
             file.noteContent = QStringLiteral("typed there");
         },
         QStringLiteral("updatedRemote* n/n") + changed, true, QStringLiteral("n")},
        {"text newer in the file, renamed later here: only the text comes",
         [](LinkItem& local, LinkItem& file) {
             // Name and text are decided separately. The local name is 120 seconds ahead and
             // stays, while the file's text is 60 seconds ahead and is taken. One newer part makes
             // the pair an updatedRemote, and the details name only what Sync will change, so the
             // rename is missing from them.
             local.name = QStringLiteral("mine");
             local.modifiedAt = syncT0.addSecs(120);
             file.noteContent = QStringLiteral("typed there");
             file.contentModifiedAt = syncT0.addSecs(60);
         },
         QStringLiteral("updatedRemote* mine/n") + changed, true, QStringLiteral("mine")},
        {"renamed in the file, text newer here: only the name comes",
         [](LinkItem& local, LinkItem& file) {
             // The mirror of the case before: the file's name wins by 60 seconds, while the local
             // text is 120 seconds ahead and stays. The details therefore show the rename and
             // don't mention the text.
             local.contentModifiedAt = syncT0.addSecs(120);
             file.name = QStringLiteral("N");
             file.modifiedAt = syncT0.addSecs(60);
             file.noteContent = QStringLiteral("typed there");
         },
         QStringLiteral("updatedRemote* n/N (n \u2192 N)"), false, QStringLiteral("N")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkItem local = syncLink("n", 0, LinkType::Note, QStringLiteral("brisknote://n"));
        local.noteContent = QStringLiteral("typed here");
        local.noteRTFData = QByteArray("{\\rtf1 typed here}");
        local.contentModifiedAt = syncT0;
        LinkItem file = local;
        c.edit(local, file);
        const QByteArray data = documentOf({file});
        const SyncAnalysis analysis = analyze({local}, data);
        EXPECT_EQ(describe(analysis), QStringList{c.expected});

        // The spy is set up after the analysis, so it counts only the signals that applying sends.
        QSignalSpy notes(&AppEvents::instance(), &AppEvents::noteContentDidChange);
        store.applySyncChanges(analysis, data);
        ASSERT_EQ(store.links().size(), 1u);
        const LinkItem& after = store.links().front();
        // Text, rich text and text date have to come from the same side. A mix, such as the file's
        // text under the local date, would mislead the next comparison.
        const LinkItem& text = c.fileTextKept ? file : local;
        EXPECT_EQ(after.noteContent, text.noteContent);
        EXPECT_EQ(after.noteRTFData, text.noteRTFData);
        EXPECT_EQ(after.contentModifiedAt, text.contentModifiedAt);
        EXPECT_EQ(after.name, c.name);
        // Open note editors look again whenever a link was updated.
        EXPECT_EQ(notes.count(), analysis.changes.front().category == SyncCategory::UpdatedRemote ? 1 : 0);
    }
}

TEST_F(LinkStoreSyncAnalysisTest, ChangesListTheFileInPreOrderThenTheLocalRemovals)
{
    // "G" was recreated on another machine as "G2": its members still match, one by
    // identity and one by path and kind only.
    LinkItem byKey = syncLink("k", 0, LinkType::Url, QStringLiteral("https://example.org/shared"));
    // The copy in the file has another identity, so it can be paired only through its path and
    // kind.
    LinkItem byKeyThere = byKey;
    byKeyThere.stableId = QStringLiteral("k-there");
    const std::vector<LinkItem> local{syncLink("a"), syncGroup("G", {syncLink("m"), byKey}),
                                      syncLink("gone")};
    const std::vector<LinkItem> file{syncGroup("G2", {syncLink("m"), byKeyThere, syncLink("new")}),
                                     syncLink("a")};
    const SyncAnalysis analysis = analyze(local, documentOf(file));
    // The file is walked from the top, a group before its members: G2, m, k, new, a. Then come the
    // local links that found no partner, in local order: G and gone. Groups G and G2 don't pair,
    // although their members do.
    EXPECT_EQ(describe(analysis),
              (QStringList{"added* -/G2", "identical m/m", "identical k/k", "added* -/new", "identical a/a",
                           "removed* G/-", "removed* gone/-"}));
    // The member matched by path and kind only is also a duplicate of its file copy.
    ASSERT_EQ(analysis.duplicateGroups.size(), 1u);
    EXPECT_EQ(analysis.duplicateGroups[0].path, QStringLiteral("https://example.org/shared"));
    EXPECT_EQ(analysis.duplicateGroups[0].links.size(), 2u);
    // The analysis changes nothing.
    EXPECT_EQ(test::shape(store.links()), QStringLiteral("a G[m k] gone"));
}

TEST_F(LinkStoreSyncAnalysisTest, OneSideEmpty)
{
    const std::vector<LinkItem> tree{syncLink("a"), syncGroup("G", {syncLink("m")})};
    // The members of a new group are listed as changes of their own, so a tree of two top-level
    // entries gives three changes.
    EXPECT_EQ(describe(analyze({}, documentOf(tree))),
              (QStringList{"added* -/a", "added* -/G", "added* -/m"}));
    EXPECT_EQ(describe(analyze(tree, documentOf({}))),
              (QStringList{"removed* a/-", "removed* G/-", "removed* m/-"}));
}

TEST_F(LinkStoreSyncAnalysisTest, ABareArrayOfLinksIsAnalysedLikeADocument)
{
    const std::vector<LinkItem> local{syncLink("a"), syncLink("b")};
    // The second argument dates the link three seconds after syncT0. Without that lead the rename
    // would be a tie and count as a local update.
    LinkItem renamed = syncLink("a", 3);
    renamed.name = QStringLiteral("A");
    // Encodes the links directly, without the document around them that documentOf adds, so the
    // data begins with an array.
    const QByteArray array = LinkCoding::encodeLinks(LinkStore::makePortable({renamed, syncLink("c")}),
                                                     LinkCoding::exportEncoder());
    EXPECT_EQ(describe(analyze(local, array)),
              (QStringList{"updatedRemote* a/A (a \u2192 A)", "added* -/c", "removed* b/-"}));
}

TEST_F(LinkStoreSyncAnalysisTest, UnreadableFilesAreRefusedWithTheirReason)
{
    LinkItem deep = syncLink("leaf");
    // Wraps the leaf in ten groups. The leaf itself is a level too, which makes eleven and is one
    // more than an import reads.
    for (int level = 0; level < ImportValidation::maxImportDepth; ++level) {
        deep = syncGroup(QStringLiteral("g%1").arg(level), {deep});
    }
    LinkItem deepest = syncLink("leaf");
    // Starts at 1 and so adds one group fewer than the loop above: nine groups and the leaf make
    // exactly ten levels, the deepest tree still accepted.
    for (int level = 1; level < ImportValidation::maxImportDepth; ++level) {
        deepest = syncGroup(QStringLiteral("g%1").arg(level), {deepest});
    }
    struct Case
    {
        const char* what;
        QByteArray data;
        QString reason; ///< part of the error; empty: the file is read
    };
    const Case cases[] = {
        {"not JSON", "{\"links\":", QStringLiteral("")},
        {"an array with a broken record", "[{\"name\":\"x\"}]", QStringLiteral("[0]")},
        {"an object that is no document", "{\"links\":[]}", QStringLiteral("version")},
        {"a number", "12", QString()},
        {"links eleven levels deep", documentOf({deep}), QStringLiteral("10 levels")},
        {"larger than an import reads", QByteArray(ExportCoding::maxDocumentBytes + 1, ' '),
         QStringLiteral("larger")},
    };
    store.setLinks({syncLink("a")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(store.analyzeSyncChanges(c.data, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    // Ten levels are what an import reads.
    QString error;
    const std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(documentOf({deepest}), &error);
    ASSERT_TRUE(analysis) << error.toStdString();
    // The nine groups and their leaf are ten added links. The eleventh change is the removal of
    // "a", which the store still holds and the file doesn't.
    EXPECT_EQ(analysis->changes.size(), size_t(ImportValidation::maxImportDepth) + 1);
}

TEST_F(LinkStoreSyncAnalysisTest, TheAnalysisOfAnImportLeavesOutWhatTheImportSkips)
{
    // Beside a link that the import takes, one it skips for depth (its branch reaching below
    // the deepest level a tree holds) and one it skips for having no name; both would be
    // duplicates of a local link.
    const QString path = QStringLiteral("https://example.org/dup");
    LinkItem deep = syncLink("deep-leaf", 0, LinkType::Url, path);
    // The bound is inclusive, so there are maxTreeDepth + 1 groups around the leaf. Counting the
    // top level as 0, the leaf sits at maxTreeDepth + 1, one level too deep.
    for (qint64 level = 0; level <= LinkItem::maxTreeDepth; ++level) {
        deep = syncGroup(QStringLiteral("g%1").arg(level), {deep});
    }
    LinkItem unnamed = syncLink("unnamed", 0, LinkType::Url, path);
    unnamed.name.clear();
    const QByteArray file = documentOf({syncLink("new"), deep, unnamed});
    store.setLinks({syncLink("local", 0, LinkType::Url, path)});

    // The review of a sync still takes the file whole or not at all.
    QString error;
    EXPECT_FALSE(store.analyzeSyncChanges(file, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("10 levels"))) << error.toStdString();

    const std::optional<SyncAnalysis> analysis = store.analyzeImport(file, &error);
    ASSERT_TRUE(analysis) << error.toStdString();
    // "local" is listed as removed because nothing that remains of the file pairs with it. The two
    // skipped links share its path and kind and would have been its partners had they been
    // compared.
    EXPECT_EQ(describe(*analysis), (QStringList{"added* -/new", "removed* local/-"}));
    EXPECT_TRUE(analysis->duplicateGroups.empty());

    // What the import takes is compared as the review compares it.
    const std::optional<SyncAnalysis> twin =
        store.analyzeImport(documentOf({syncLink("twin", 0, LinkType::Url, path)}), &error);
    ASSERT_TRUE(twin) << error.toStdString();
    ASSERT_EQ(twin->duplicateGroups.size(), 1u);
    EXPECT_EQ(twin->duplicateGroups[0].path, path);
    EXPECT_FALSE(store.analyzeImport("{\"links\":", &error));
}

TEST_F(LinkStoreSyncAnalysisTest, HomePathsOfTheFileAreThisMachines)
{
    // Resolving "~" through the store itself gives the same home path that the analysis will use.
    const QString home =
        LinkStore::resolveHomePaths({syncLink("h", 0, LinkType::File, QStringLiteral("~"))}).front().path;
    // If "~" came back unresolved, both sides would hold the same literal text and the test would
    // pass without any path being expanded.
    ASSERT_FALSE(home.startsWith(u'~'));
    const LinkItem local = syncLink("here", 0, LinkType::File, home + QStringLiteral("/Docs/x.pdf"));
    // The two links have different identities, so they pair only by path and kind. That works only
    // once "~" in the file's path has been replaced by this machine's home folder.
    LinkItem there = syncLink("there", 0, LinkType::File, QStringLiteral("~/Docs/x.pdf"));
    there.name = QStringLiteral("here");
    const QByteArray array = LinkCoding::encodeLinks({there}, LinkCoding::exportEncoder());
    const SyncAnalysis analysis = analyze({local}, array);
    EXPECT_EQ(describe(analysis), QStringList{"identical here/here"});
    EXPECT_EQ(analysis.changes[0].importedLink->path, home + QStringLiteral("/Docs/x.pdf"));
    // The analysis only compares; it doesn't create a bookmark for a file link that may not be
    // taken.
    EXPECT_FALSE(analysis.changes[0].importedLink->bookmarkData);
}

TEST_F(LinkStoreSyncAnalysisTest, DuplicateGroupsShareAPathAndKindOldestFirst)
{
    const QString path = QStringLiteral("https://example.org/dup");
    auto at = [&](const char* id, std::optional<int> day) {
        LinkItem link = syncLink(QString::fromLatin1(id), 0, LinkType::Url, path);
        link.createdAt = day ? std::optional<QDateTime>(syncT0.addDays(*day)) : std::nullopt;
        return link;
    };
    // Local: a shared link, one without a date, one of another kind at the same path, and
    // two groups (never duplicates). File: the shared link again and an older copy.
    LinkItem folder = at("folder", -9);
    // The folder is the oldest link at this path. If the kind were ignored, it would come first in
    // the group and be the copy to keep.
    folder.type = LinkType::Folder;
    const std::vector<LinkItem> local{at("shared", 0), at("undated", std::nullopt), folder,
                                      syncGroup("G1", {}), syncGroup("G2", {})};
    const std::vector<LinkItem> file{at("shared", 0), at("older", -1)};
    const SyncAnalysis analysis = analyze(local, documentOf(file));
    ASSERT_EQ(analysis.duplicateGroups.size(), 1u);
    const DuplicateGroup& group = analysis.duplicateGroups[0];
    QStringList ids;
    for (const LinkItem& link : group.links) {
        ids << link.stableId;
    }
    // Sorted by creation date: "older" is one day before "shared", and a link without a date goes
    // last. "shared" exists on both sides but appears once, because both copies have one identity.
    EXPECT_EQ(ids, (QStringList{"older", "shared", "undated"}));
    EXPECT_EQ(group.path, path);
    EXPECT_EQ(group.type, LinkType::Url);
    // The index counts within the sorted links, so 0 proposes to keep the oldest copy.
    EXPECT_EQ(group.keepIndex, 0);

    // One link on both sides under one identity is no duplicate of itself.
    EXPECT_TRUE(analyze({at("shared", 0)}, documentOf({at("shared", 0)})).duplicateGroups.empty());
}

} // namespace
} // namespace marbletray
