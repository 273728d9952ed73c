// Every alert shows outside text (file names, paths, error texts, feed versions) as it is:
// never a heading, an image or a link.

#include "app/ImportAlertPresenter.h"
#include "app/UpdatePanelPresenter.h"
#include "platform/PlainMessageBox.h"
#include "platform/Strings.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "support/ShownText.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

struct Seen
{
    bool found = false;
    QStringList shown;
};

// Reads the next message box once it is up, then dismisses it.
void inspectNextMessageBox(Seen* seen)
{
    QTimer::singleShot(0, [seen] {
        QMessageBox* box = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible()) {
                box = candidate;
            }
        }
        if (!box) {
            inspectNextMessageBox(seen);
            return;
        }
        seen->found = true;
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            seen->shown << test::shownText(*label);
        }
        if (QAbstractButton* escape = box->escapeButton()) {
            escape->click();
        } else {
            box->buttons().constFirst()->click();
        }
    });
}

class PlainTextAlertsTest : public ::testing::Test
{
protected:
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }

    test::TempEnvironment env;
};

TEST_F(PlainTextAlertsTest, OutsideTextShowsAsItIs)
{
    const QString text = test::markup();
    ImportAlertPresenter imports;
    PreferencesAlertPresenter preferences;
    UpdatePanelPresenter updates;
    struct Case
    {
        const char* what;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"export file name in the import choice", [&] { imports.askImportChoice(text + ".mtexport"); }},
        {"error text of an import", [&] { imports.showImportError(text); }},
        {"import summary", [&] { imports.showImportResult(text); }},
        {"sync summary", [&] { imports.confirmSync(text, false); }},
        {"sync result", [&] { imports.showSyncResult(text); }},
        {"preferences message",
         [&] { preferences.showMessage(nullptr, QStringLiteral("import.title"), text, true); }},
        {"refused merge", [&] { preferences.askImportMode(nullptr, text, true); }},
        {"update feed alert",
         [&] {
             bool dismissed = false;
             updates.showAlert(UpdatePresenter::AlertStyle::Warning, QStringLiteral("Update"), text,
                               [&dismissed] { dismissed = true; });
             EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed; }, 5000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        inspectNextMessageBox(&seen);
        c.show();
        ASSERT_TRUE(seen.found);
        const QString all = seen.shown.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(text)) << all.toStdString();
    }
}

// The window manager draws the title, with the program's name after it, beside the window's
// icon and its buttons: a box narrower than that shows "Sy… ray".
TEST(PlainMessageBoxTitleTest, ShortBoxesAreWideEnoughForTheirTitle)
{
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    for (const QString& title :
         {QStringLiteral("Sync"), QStringLiteral("The update check failed"), QStringLiteral("Sync preview")}) {
        SCOPED_TRACE(title.toStdString());
        PlainMessageBox box(QMessageBox::Information, title, QStringLiteral("OK."), QMessageBox::Ok);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int shownTitle = metrics.horizontalAdvance(title + QStringLiteral(" \u2014 marbleTray"));
        // Room for at least the icon and three buttons, each about a line high.
        EXPECT_GE(box.width(), shownTitle + 4 * metrics.height());
        box.close();
    }
    QGuiApplication::setApplicationDisplayName(savedName);
}

} // namespace
} // namespace marbletray
