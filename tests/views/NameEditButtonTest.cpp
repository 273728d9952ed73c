/*
 * Drives a button that edits a name in a popover, using synthetic mouse, key and hover events. In
 * the fixture, a click runs the opening callback, which loads `prepared` into the button, and
 * confirming runs the saving callback, which appends the edited text to `saved`. Tests therefore
 * set `prepared` before they call open() and read `saved` afterwards. A test outside the fixture
 * checks at which width a name gets shortened.
 */
#include "views/NameEditButton.h"

#include "platform/look/Motion.h"
#include "support/Waits.h"
#include "views/HoverFade.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

class NameEditButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        button = new NameEditButton(
            QStringLiteral("edit.icon"),
            [this] {
                ++opens;
                EXPECT_FALSE(button->isPopoverShown()); // prepared before it opens
                button->setEditingName(prepared);
            },
            [this] { saved << button->editingName(); }, &window);
        window.resize(400, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, marbletray::test::waitMs));
    }

    // A failed assertion in here returns from open() alone, not from the test that called it.
    void open()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isPopoverShown());
    }

    QWidget window;
    NameEditButton* button = nullptr;
    // Read at the moment of the click, so a test can change it between two openings.
    QString prepared = QStringLiteral("Docs");
    int opens = 0;
    QStringList saved;
};

TEST_F(NameEditButtonTest, HoverFadesInAndOutUnlessMotionIsReduced)
{
    // Forces motion on, so that the fade takes time whatever the desktop's own setting is.
    Motion::setReducedForTesting(false);
    const QImage rest = button->grab().toImage();
    // The event is sent straight to the button, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->hoverFade().isRunning()) << "eased in over 0.12 s";
    EXPECT_LT(button->hoverFade().progress(), 1.0);
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyCompare(button->hoverFade().progress(), 1.0); }));
    EXPECT_NE(button->grab().toImage(), rest) << "the highlight and the full pencil show";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_TRUE(button->hoverFade().isRunning());
    // qFuzzyCompare is no use against zero, hence the other function for the way back.
    ASSERT_TRUE(test::waitFor([&] { return qFuzzyIsNull(button->hoverFade().progress()); }));
    EXPECT_EQ(button->grab().toImage(), rest);

    // The button has faded out by now, so a progress of 1.0 right after the event shows that the
    // value jumped there without an animation.
    Motion::setReducedForTesting(true);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_FALSE(button->hoverFade().isRunning());
    EXPECT_EQ(button->hoverFade().progress(), 1.0);
    // The override is static and would reach into later tests, so it is cleared here.
    Motion::setReducedForTesting(std::nullopt);
}

TEST(NameEditButtonTitleTest, ANameThatFitsIsNeverShortened)
{
    // Fonts of odd sizes (the title style scales the desktop's font) measure in fractions
    // of a pixel: the name is measured as it is drawn.
    QWidget window;
    auto* button = new NameEditButton(QString(), {}, {}, &window);
    window.show();
    for (const qreal points : {8.0, 9.0, 9.5, 10.0, 10.5, 11.0, 11.77, 12.3, 13.0, 14.4}) {
        QFont font = button->font();
        font.setPointSizeF(points);
        button->setFont(font);
        for (const char* name : {"New note", "Local path", "Quarterly report", "Enter Debug Mode",
                                 "© 2026 Fernak", "Wi-Fi", "iiiiiiil", "WWWWWWW"}) {
            button->setDisplayName(QString::fromUtf8(name));
            // The size hint is tested from both sides: at exactly this width the full name must
            // show, and one pixel less must bring in the ellipsis, U+2026. A hint that is too
            // generous fails just as one that is too tight does.
            button->resize(button->sizeHint());
            EXPECT_EQ(button->shownName(), QString::fromUtf8(name)) << points << " pt";
            // One pixel less and it no longer fits.
            button->resize(button->sizeHint().width() - 1, button->height());
            EXPECT_TRUE(button->shownName().contains(QChar(0x2026))) << points << " pt, " << name;
        }
    }
}

TEST_F(NameEditButtonTest, OpenPreparesTheTextAndReturnSavesOnce)
{
    open();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(button->nameField()->text(), QStringLiteral("Docs"));
    QTest::keyClicks(button->nameField(), QStringLiteral(" 2"));
    EXPECT_EQ(button->editingName(), QStringLiteral("Docs 2"));
    QTest::keyClick(button->nameField(), Qt::Key_Return);
    // Comparing the whole list also proves that Return saved once and not twice.
    EXPECT_EQ(saved, QStringList({QStringLiteral("Docs 2")}));
    // Lets the event loop turn once, as the popover may close only after the key press has been
    // handled.
    QTest::qWait(0);
    EXPECT_FALSE(button->isPopoverShown());
}

TEST_F(NameEditButtonTest, EmptyOrBlankTextSavesNothing)
{
    // A null string and three spaces take the same path; the size in the message, 0 or 3, tells
    // which round failed.
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        prepared = text;
        open();
        EXPECT_FALSE(button->confirmButton()->isEnabled()) << text.size();
        // Both ways of saving are tried. The click has no effect because Qt ignores click() on a
        // disabled button.
        QTest::keyClick(button->nameField(), Qt::Key_Return);
        button->confirmButton()->click();
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_TRUE(button->isPopoverShown());
        // The next round needs a closed popover, since the opening callback expects it to be
        // hidden.
        button->popover()->close();
    }
    // Typing a name enables the button, which saves it.
    prepared = QString();
    open();
    QTest::keyClicks(button->nameField(), QStringLiteral("x"));
    EXPECT_TRUE(button->confirmButton()->isEnabled());
    button->confirmButton()->click();
    EXPECT_EQ(saved, QStringList({QStringLiteral("x")}));
}

TEST_F(NameEditButtonTest, DismissingSavesNothingAndKeepsTheText)
{
    open();
    QTest::keyClicks(button->nameField(), QStringLiteral("!"));
    button->popover()->close();
    EXPECT_TRUE(saved.isEmpty());
    // The typed text outlives the closing, yet it reaches neither `saved` nor the display name.
    EXPECT_EQ(button->editingName(), QStringLiteral("Docs!"));
    // The display name is shown as typed, never looked up.
    EXPECT_EQ(button->displayName(), QStringLiteral("edit.icon"));
}

} // namespace
} // namespace marbletray
