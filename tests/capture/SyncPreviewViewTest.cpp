/*
 * Exercises the sync preview widget from the outside: each test builds an analysis by hand, shows
 * it in a small fixture, and then reads child widgets by object name or sends mouse and key
 * events. The fixture's two counters record which callback ran, so a test can tell confirming from
 * cancelling. Lookups rely on object names such as "addedSection" and "nameLabel", so renaming a
 * widget in the view breaks them.
 */
#include "capture/SyncPreviewView.h"

#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace marbletray {
namespace {

// Each call draws a new random id, so two calls with equal arguments give different items. To
// model one link before and after an edit, copy the item and change the copy.
LinkItem link(const QString& name, const QString& path, LinkType type)
{
    LinkItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.path = path;
    item.type = type;
    return item;
}

// The callbacks capture this, so a Preview has to stay at the address where it was built. A copy's
// callbacks would still count into the original.
struct Preview
{
    explicit Preview(SyncAnalysis analysis)
        : view(
              std::move(analysis), [this] { ++confirmed; }, [this] { ++cancelled; })
    {
        view.show();
    }
    /// Section widgets in the order shown.
    QStringList sections() const
    {
        QStringList shown;
        if (auto* content = view.findChild<QWidget*>("sectionsWidget")) {
            // Only direct children count, and Qt lists them in the order they were added to the
            // parent, not by their position on screen.
            for (QObject* child : content->children()) {
                if (auto* widget = qobject_cast<QWidget*>(child);
                    widget && widget->objectName().endsWith("Section")) {
                    shown << widget->objectName();
                }
            }
        }
        return shown;
    }
    // The section must exist, because the lookup result is dereferenced directly. A label name
    // with no match gives an empty list.
    QStringList texts(const char* section, const char* label) const
    {
        QStringList out;
        for (QLabel* l : view.findChild<QWidget*>(section)->findChildren<QLabel*>(label)) {
            // A label carrying a "fullText" property is compared by that value, so what it
            // currently displays doesn't matter. Without the property the variant is invalid and
            // the label's text is used.
            const QVariant full = l->property("fullText");
            out << (full.isValid() ? full.toString() : l->text());
        }
        return out;
    }
    QString count(const char* section) const
    {
        return view.findChild<QWidget*>(section)->findChild<QLabel*>("sectionCountLabel")->text();
    }

    // Both counters are declared before the view, so they are initialised before it and outlive it
    // while the callbacks can still run.
    int confirmed = 0;
    int cancelled = 0;
    SyncPreviewView view;
};

TEST(SyncPreviewViewTest, NothingToApplyShowsTheEmptyStateAndOk)
{
    const LinkItem a = link("A", "https://a.example", LinkType::Url);
    // The second case holds changes, but only of kinds that leave nothing to apply, so it must
    // look the same as a wholly empty analysis.
    const std::vector<SyncAnalysis> analyses = {
        SyncAnalysis({}, {}),
        SyncAnalysis({SyncChange(a, a, SyncCategory::Identical, false),
                      SyncChange(a, a, SyncCategory::UpdatedLocal, false, QStringLiteral("x"))},
                     {}),
    };
    for (const SyncAnalysis& analysis : analyses) {
        Preview preview(analysis);
        EXPECT_FALSE(preview.view.hasChanges());
        EXPECT_NE(preview.view.findChild<QWidget*>("emptyStateWidget"), nullptr);
        EXPECT_EQ(preview.view.findChild<QScrollArea*>(), nullptr);
        EXPECT_EQ(preview.view.confirmButton()->objectName(), "okPushButton");
        QTest::mouseClick(preview.view.confirmButton(), Qt::LeftButton);
        QTest::keyClick(&preview.view, Qt::Key_Return, Qt::ControlModifier);
        // One mouse click plus one Ctrl+Return makes 2: with nothing to apply, both routes end in
        // the cancel callback.
        EXPECT_EQ(preview.cancelled, 2);
        EXPECT_EQ(preview.confirmed, 0);
    }
}

TEST(SyncPreviewViewTest, SectionsComeInFixedOrderWithRowsInAnalysisOrder)
{
    const LinkItem note = link("Note", "brisknote://N", LinkType::Note);
    const LinkItem groupLink = link("Group", "", LinkType::Group);
    const LinkItem local = link("Old name", "/tmp/a.txt", LinkType::File);
    LinkItem renamed = local;
    renamed.name = "New name";
    const LinkItem removed = link("Gone", "/tmp/gone", LinkType::Folder);
    const LinkItem empty = link("Empty path", "", LinkType::Url);
    // The update comes first and the additions are spread out, so the expected section order can't
    // come from the input order. The identical pair must produce no section.
    const SyncAnalysis analysis(
        {
            SyncChange(local, renamed, SyncCategory::UpdatedRemote, true,
                       QStringLiteral("Old name → New name")),
            SyncChange(removed, std::nullopt, SyncCategory::Removed, true),
            SyncChange(std::nullopt, note, SyncCategory::Added, true),
            SyncChange(local, local, SyncCategory::Identical, false),
            SyncChange(std::nullopt, groupLink, SyncCategory::Added, true),
            SyncChange(std::nullopt, empty, SyncCategory::Added, true),
            SyncChange(std::nullopt, std::nullopt, SyncCategory::Added, true),
        },
        {DuplicateGroup("/tmp/dup", LinkType::File, {local, local, local})});
    Preview preview(analysis);
    EXPECT_EQ(preview.sections(),
              (QStringList{"duplicatesSection", "addedSection", "removedSection", "updatedSection"}));
    // The count is of groups, not copies: one group with three instances gives 1.
    EXPECT_EQ(preview.count("duplicatesSection"), qtTrId("(%lld)").arg(1));
    // The addition with no item on either side still counts and gets a row, making 4, but it has
    // no name label, so only three names follow.
    EXPECT_EQ(preview.count("addedSection"), qtTrId("(%lld)").arg(4));
    EXPECT_EQ(preview.view.findChild<QWidget*>("addedSection")->findChildren<QWidget*>("changeRow").size(),
              4);
    EXPECT_EQ(preview.texts("addedSection", "nameLabel"), (QStringList{"Note", "Group", "Empty path"}));
    // A group and an empty path show no path line; a note shows its own.
    EXPECT_EQ(preview.texts("addedSection", "pathLabel"), QStringList{"brisknote://N"});
    EXPECT_EQ(preview.texts("removedSection", "nameLabel"), QStringList{"Gone"});
    EXPECT_EQ(preview.texts("removedSection", "pathLabel"), QStringList{"/tmp/gone"});
    // An updated row is titled with the second item's name; the old one appears only in the
    // details.
    EXPECT_EQ(preview.texts("updatedSection", "nameLabel"), QStringList{"New name"});
    EXPECT_EQ(preview.texts("updatedSection", "detailsLabel"), QStringList{"Old name → New name"});
    EXPECT_EQ(preview.texts("duplicatesSection", "pathLabel"), QStringList{"/tmp/dup"});
    EXPECT_EQ(preview.texts("duplicatesSection", "instancesLabel"),
              QStringList{qtTrId("sync.preview.duplicateInstances %lld").arg(3)});
    EXPECT_EQ(preview.view.confirmButton()->objectName(), "applyPushButton");
}

TEST(SyncPreviewViewTest, DuplicatesAloneAreSomethingToApply)
{
    const LinkItem a = link("A", "/tmp/a", LinkType::File);
    Preview preview(SyncAnalysis({}, {DuplicateGroup("/tmp/a", LinkType::File, {a, a})}));
    EXPECT_TRUE(preview.view.hasChanges());
    EXPECT_EQ(preview.sections(), QStringList{"duplicatesSection"});
    QTest::mouseClick(preview.view.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(preview.confirmed, 1);
}

TEST(SyncPreviewViewTest, OnlyTheControlKeysActAndTheAnalysisStaysAsGiven)
{
    const LinkItem a = link("<b>A</b>", "https://a.example", LinkType::Url);
    SyncAnalysis analysis({SyncChange(std::nullopt, a, SyncCategory::Added, true)},
                          {DuplicateGroup("/x", LinkType::File, {a, a}, 1)});
    Preview preview(analysis);
    // Qt delivers window shortcuts only to the active window.
    preview.view.activateWindow();
    QTest::keyClick(&preview.view, Qt::Key_Escape);
    QTest::keyClick(&preview.view, Qt::Key_Return);
    QTest::keyClick(preview.view.cancelButton(), Qt::Key_Return);
    // The counters only go up, so a zero sum proves that neither callback ran.
    EXPECT_EQ(preview.confirmed + preview.cancelled, 0);
    EXPECT_TRUE(preview.view.isVisible());
    QTest::keyClick(&preview.view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(preview.confirmed, 1);
    QTest::keyClick(&preview.view, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(preview.cancelled, 1);
    QTest::mouseClick(preview.view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(preview.cancelled, 2);
    // Names from links are plain text.
    auto* name = preview.view.findChild<QLabel*>("nameLabel");
    // The link's name contains markup, which a label left to detect the format itself would render
    // as bold.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    // Checked after confirming and cancelling, so neither action may alter the selection, the kept
    // index or the id.
    EXPECT_EQ(preview.view.analysis().changes[0].isSelected, true);
    EXPECT_EQ(preview.view.analysis().duplicateGroups[0].keepIndex, 1);
    EXPECT_EQ(preview.view.analysis().id, analysis.id);
}

} // namespace
} // namespace marbletray
