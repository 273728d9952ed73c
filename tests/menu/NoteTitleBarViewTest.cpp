/*
 * Checks how edits to a note's name and colour travel from the title bar to the link store, the
 * window title and the program-wide colour signal. The fixture builds one green note named
 * Groceries in a store, plus a bar that works on it by id. Tests either call applyChanges directly
 * or drive the popover with clicks and keys, then read the note back from the store, so they see
 * what was saved and not just what is displayed. The last test needs no note: it covers the static
 * colour helpers.
 */
#include "menu/NoteTitleBarView.h"
#include "menu/NoteEditPopoverView.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "views/ColorGridView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

class NoteTitleBarViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        LinkItem note = LinkItem::makeNote(QStringLiteral("Groceries"));
        note.customIconColor = QStringLiteral("green");
        store->addLink(note);
        noteId = note.id;
        window = std::make_unique<QWidget>();
        window->setWindowTitle(note.name);
        bar = new NoteTitleBarView(note.name, NoteTitleBarView::noteColor(note.customIconColor), noteId,
                                   store.get(), window.get(), window.get());
    }

    // Returns a copy, so a later write does not alter it, and changing it has no effect until it
    // is passed to updateLink. The note must still be in the store, since the lookup result is
    // dereferenced unchecked.
    LinkItem stored() const { return *store->findLinkLocation(noteId).link; }

    // Members are destroyed in reverse order: the window goes before the store whose pointer the
    // bar was given, and the environment goes last.
    test::TempEnvironment env;
    std::unique_ptr<LinkStore> store;
    QUuid noteId;
    std::unique_ptr<QWidget> window;
    NoteTitleBarView* bar = nullptr;
};

TEST_F(NoteTitleBarViewTest, WhatChangesIsWrittenOnceAndOnlyAColourIsAnnounced)
{
    struct Case
    {
        const char* what;
        QString name;
        QString colorKey;
        QString storedName;
        bool written;
        bool announced;
    };
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const QString precomposed = QStringLiteral("Caf\u00e9");
    // The rows build on each other, as the store is not reset between them. The third row is no
    // change only because the second has already stored the precomposed name, and the last keeps
    // that same name.
    const Case cases[] = {
        {"no change", QStringLiteral("Groceries"), QStringLiteral("green"), QStringLiteral("Groceries"),
         false, false},
        {"new name", precomposed, QStringLiteral("green"), precomposed, true, false},
        {"the same name in another normal form", decomposed, QStringLiteral("green"), precomposed, false,
         false},
        {"new colour", precomposed, QStringLiteral("blue"), precomposed, true, true},
        {"a colour with a blank name keeps the name", QStringLiteral("  "), QStringLiteral("red"),
         precomposed, true, true},
    };
    for (const Case& c : cases) {
        const LinkItem before = stored();
        QSignalSpy writes(store.get(), &LinkStore::linksChanged);
        std::optional<QString> keyWhenAnnounced;
        int announcements = 0;
        // The lambda runs inside applyChanges, at the moment of the signal, so reading the store
        // there shows whether the new key was already saved when listeners were told.
        const QMetaObject::Connection watching =
            QObject::connect(&AppEvents::instance(), &AppEvents::noteColorChanged, store.get(),
                             [&](const QUuid& id, const QColor& color) {
                                 ++announcements;
                                 EXPECT_EQ(id, noteId);
                                 EXPECT_EQ(color, NoteTitleBarView::noteColor(c.colorKey));
                                 keyWhenAnnounced = stored().customIconColor;
                             });
        bar->applyChanges(c.name, c.colorKey);
        // The lambda refers to locals of this pass, while its context object, the store, lives on.
        // Left connected, it would run in the next pass with dangling references.
        QObject::disconnect(watching);

        EXPECT_EQ(writes.count() > 0, c.written) << c.what;
        EXPECT_EQ(stored().name, c.storedName) << c.what;
        EXPECT_EQ(stored().customIconColor, c.colorKey) << c.what;
        if (!c.written) {
            EXPECT_EQ(stored().modifiedAt, before.modifiedAt) << c.what;
        }
        EXPECT_EQ(announcements, c.announced ? 1 : 0) << c.what;
        if (c.announced) {
            EXPECT_EQ(keyWhenAnnounced, c.colorKey) << c.what << ": announced before the write";
        }
        EXPECT_EQ(bar->iconColor(), NoteTitleBarView::noteColor(c.colorKey)) << c.what;
        // The title takes the name as given, even when the store keeps its own form: in the third
        // row the title is the decomposed spelling and the stored name the precomposed one. A
        // blank name shows the stored name.
        EXPECT_EQ(window->windowTitle(), c.name.trimmed().isEmpty() ? c.storedName : c.name) << c.what;
    }
}

TEST_F(NoteTitleBarViewTest, TheFirstKeyOfANoteWithoutColourIsAChange)
{
    LinkItem note = stored();
    note.customIconColor.reset();
    store->updateLink(note);
    // Created after updateLink, so only what applyChanges causes is counted. The name passed is
    // the current one, which leaves the key going from none to yellow as the sole change.
    QSignalSpy announced(&AppEvents::instance(), &AppEvents::noteColorChanged);
    bar->applyChanges(QStringLiteral("Groceries"), QStringLiteral("yellow"));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(stored().customIconColor, QStringLiteral("yellow"));
}

TEST_F(NoteTitleBarViewTest, ADeletedNoteOpensNothingAndTakesNothing)
{
    store->removeLink(stored());
    // Starts after the removal, whose own change signal would otherwise be counted.
    QSignalSpy writes(store.get(), &LinkStore::linksChanged);
    bar->applyChanges(QStringLiteral("Other"), QStringLiteral("red"));
    bar->showEditPopover();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_FALSE(bar->editPopover());
    EXPECT_EQ(bar->name(), QStringLiteral("Groceries"));
}

TEST_F(NoteTitleBarViewTest, ADoubleClickEditsFromTheStoreAndReturnSavesATrimmedName)
{
    window->show();
    QTest::mouseDClick(bar->titleField(), Qt::LeftButton);
    QWidget* popover = bar->editPopover();
    ASSERT_TRUE(popover);
    auto* view = popover->findChild<NoteEditPopoverView*>();
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("Groceries"));
    EXPECT_EQ(view->colorKey(), QStringLiteral("green"));

    // A blank name saves nothing and leaves the popover open.
    view->nameField()->setText(QStringLiteral(" \n "));
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    EXPECT_EQ(stored().name, QStringLiteral("Groceries"));
    EXPECT_TRUE(bar->editPopover());

    // Starts after the blank attempt, so the single write counted below belongs to the second
    // Return.
    QSignalSpy writes(store.get(), &LinkStore::linksChanged);
    view->nameField()->setText(QStringLiteral("  Market  "));
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(stored().name, QStringLiteral("Market"));
    EXPECT_EQ(bar->titleField()->text(), QStringLiteral("Market"));
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(NoteTitleBarViewTest, AColourPickSavesAndClosesInOneStep)
{
    window->show();
    QTest::mouseDClick(bar->iconView(), Qt::LeftButton);
    QWidget* popover = bar->editPopover();
    ASSERT_TRUE(popover);
    auto* view = popover->findChild<NoteEditPopoverView*>();
    // With the name field empty, the pick must still save the colour and leave the stored name
    // alone.
    view->nameField()->clear();
    ColorGridView* grid = view->colorGrid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatchRect(QStringLiteral("purple")).center());
    EXPECT_EQ(stored().customIconColor, QStringLiteral("purple"));
    EXPECT_EQ(stored().name, QStringLiteral("Groceries"));
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(NoteTitleBarViewTest, ALongNameIsCutWithAnEllipsis)
{
    // 20 characters repeated 10 times give 200, ending in a space. The store must hold all of
    // them, space included: applyChanges does not trim, unlike the Return path of the popover,
    // which turns "  Market  " into "Market".
    const QString longName = QString(QStringLiteral("Very long note name ")).repeated(10);
    bar->applyChanges(longName, QStringLiteral("green"));
    EXPECT_EQ(stored().name, longName);
    EXPECT_TRUE(bar->titleField()->text().endsWith(QChar(0x2026))) << bar->titleField()->text().toStdString();
    EXPECT_LE(bar->titleField()->width(), 220);
}

TEST(NoteColorsTest, UnknownKeysAreYellowAndTheBackgroundIsThreeQuartersWindow)
{
    EXPECT_EQ(NoteTitleBarView::noteColor(std::nullopt),
              NoteTitleBarView::noteColor(QStringLiteral("nonsense")));
    EXPECT_EQ(NoteTitleBarView::noteColor(QStringLiteral("red")),
              LinkItem::colorForKey(QStringLiteral("red")));
    // The second colour weighs three quarters and the black first one adds nothing: 200 gives 150,
    // 100 gives 75 and 40 gives 30. Three different channel values would also reveal swapped
    // channels.
    const QColor mixed = NoteTitleBarView::panelBackground(QColor(0, 0, 0), QColor(200, 100, 40));
    EXPECT_EQ(mixed.red(), 150);
    EXPECT_EQ(mixed.green(), 75);
    EXPECT_EQ(mixed.blue(), 30);
}

} // namespace
} // namespace marbletray
