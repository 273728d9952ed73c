#include "menu/BrokenLinkPopupView.h"

#include "app/MenuBarManager.h"
#include "menu/AuxiliaryWindow.h"
#include "platform/Strings.h"
#include "support/ShownText.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

class BrokenLinkPopupViewTest : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    test::TempEnvironment env;
};

// The heading is long in every language: it wraps between words inside the panel and every
// line of it is shown.
TEST_P(BrokenLinkPopupViewTest, TheHeadingWrapsInsteadOfBeingCut)
{
    Strings::install(*qApp, QLocale(GetParam()));
    auto* view = new BrokenLinkPopupView(
        QStringLiteral("Report"), QStringLiteral("/nowhere/report.pdf"), [] {}, [] {}, [] {});
    QWidget* panel = MenuBarManager::makeFixedPopup(view);
    panel->show();
    QApplication::processEvents();

    auto* title = view->findChild<QLabel*>(QStringLiteral("titleLabel"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), Strings::text(QStringLiteral("edit.brokenLink")));
    EXPECT_TRUE(title->wordWrap());
    const QFontMetrics metrics(title->font());
    // Longer than one line of the room it has: the case that used to be cut.
    EXPECT_GT(metrics.horizontalAdvance(title->text()), title->contentsRect().width());
    // Inside the panel, beside the badge, with room for every line and every word.
    const QRect inView(title->mapTo(view, QPoint(0, 0)), title->size());
    EXPECT_TRUE(view->rect().contains(inView));
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_GE(title->height(), 2 * metrics.lineSpacing());
    for (const QString& word : title->text().split(QRegularExpression(QStringLiteral("\\s+")))) {
        EXPECT_LE(metrics.horizontalAdvance(word), title->contentsRect().width()) << word.toStdString();
    }
    delete panel;
}

// The link's name and path come from outside: shown as they are, never as markup.
TEST(BrokenLinkPopupViewTexts, NameAndPathShowMarkupAsText)
{
    const QString name = test::markup();
    const QString path = QStringLiteral("/files/") + test::markup() + QStringLiteral(".txt");
    BrokenLinkPopupView view(
        name, path, [] {}, [] {}, [] {});
    auto* nameLabel = view.findChild<QLabel*>(QStringLiteral("nameLabel"));
    auto* pathLabel = view.findChild<QLabel*>(QStringLiteral("pathLabel"));
    ASSERT_TRUE(nameLabel && pathLabel);
    EXPECT_EQ(nameLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(pathLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::shownToolTip(pathLabel->toolTip()), path);
}

INSTANTIATE_TEST_SUITE_P(Languages, BrokenLinkPopupViewTest,
                         ::testing::Values(QLocale::English, QLocale::French),
                         [](const ::testing::TestParamInfo<QLocale::Language>& info) {
                             return QLocale::languageToString(info.param).toStdString();
                         });

} // namespace
} // namespace marbletray
