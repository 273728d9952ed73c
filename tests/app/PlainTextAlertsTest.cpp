// Every alert shows outside text (file names, paths, error texts, feed versions) as it is:
// never a heading, an image or a link.

#include "app/ImportAlertPresenter.h"
#include "app/MenuBarManager.h"
#include "app/StartFailureAlert.h"
#include "app/UpdatePanelPresenter.h"
#include "menu/MenuRowView.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/LinkTarget.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "settings/SettingsView.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "support/FakeWorkspace.h"
#include "support/LinkTrees.h"
#include "support/ShownText.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "views/HierarchicalLinkRow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
             EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed; }, marbletray::test::waitMs));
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

// ---- Names from outside on one line, each set apart ----

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

/// Characters that would break a line or turn the text around them.
bool breaksOrTurns(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x0085 || c == 0x2028 || c == 0x2029 ||
           c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

/// `shown` without the isolates (U+2068 … U+2069) that hold `name`; `shown` itself when
/// none holds it whole.
QString withoutIsolatedName(const QString& shown, const QString& name)
{
    QString rest = shown;
    for (qsizetype at = rest.indexOf(name); at >= 0; at = rest.indexOf(name)) {
        const qsizetype open = rest.lastIndexOf(QChar(firstStrongIsolate), at);
        const qsizetype close = rest.indexOf(QChar(popDirectionalIsolate), at + name.size());
        if (open < 0 || close < 0 || rest.indexOf(QChar(popDirectionalIsolate), open) < at) {
            return shown;
        }
        rest = rest.left(open) + QStringLiteral("NAME") + rest.mid(close + 1);
    }
    return rest;
}

struct HostileName
{
    const char* what;
    QString name;
};

class OutsideNamesTest : public ::testing::TestWithParam<HostileName>
{
protected:
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        manager.setLinkStore(store.get());
    }

    /// Every label of the next message box that `show` brings up.
    static QString shownBy(const std::function<void()>& show)
    {
        Seen seen;
        inspectNextMessageBox(&seen);
        show();
        EXPECT_TRUE(seen.found);
        return seen.shown.join(QLatin1Char('\n'));
    }

    /// Where a name is set into a sentence of ours: what is shown with `name`.
    struct Place
    {
        const char* what;
        std::function<QString(const QString& name)> shown;
    };

    std::vector<Place> sentences()
    {
        return {
            {"import choice",
             [this](const QString& name) {
                 return shownBy([&] { imports.askImportChoice(name + QStringLiteral(".mtexport")); });
             }},
            {"import error",
             [this](const QString& name) {
                 return shownBy(
                     [&] { imports.showImportError(QStringLiteral("Cannot open /home/u/") + name); });
             }},
            {"run a program",
             [](const QString& name) {
                 LinkTarget target;
                 target.kind = LinkTarget::Kind::Program;
                 target.program = LinkTarget::Program::Executable;
                 target.path = QStringLiteral("/home/u/") + name;
                 return shownBy([&] { LinkOpener::confirmRun(target, nullptr); });
             }},
            {"no private folder",
             [](const QString& name) {
                 return shownBy([&] {
                     StartFailureAlert::noPrivateFolder(QStringLiteral("the folder /tmp/") + name +
                                                        QStringLiteral(" belongs to another user"));
                 });
             }},
            {"delete question",
             [](const QString& name) { return SettingsView::deleteMessage(LinkItem::makeGroup(name)); }},
        };
    }

    /// Where a name stands alone: a menu title, a tool tip.
    std::vector<Place> titles()
    {
        return {
            {"link in the menu", [this](const QString& name) { return menuTitleOf(test::webLink(name)); }},
            {"group in the menu",
             [this](const QString& name) { return menuTitleOf(LinkItem::makeGroup(name)); }},
            {"note row in the menu",
             [this](const QString& name) {
                 store->setLinks({LinkItem::makeNote(name)});
                 const std::unique_ptr<QMenu> menu(manager.buildMainMenu());
                 for (QAction* action : menu->actions()) {
                     if (auto* row = qobject_cast<QWidgetAction*>(action)) {
                         if (auto* view = qobject_cast<MenuRowView*>(row->defaultWidget())) {
                             return view->title();
                         }
                     }
                 }
                 return QString();
             }},
            {"move-to menu of the links editor",
             [](const QString& name) { return HierarchicalLinkRow::menuSafe(name); }},
            {"tool tip",
             [](const QString& name) {
                 QTextDocument document;
                 document.setHtml(PlainText::toolTip(QStringLiteral("/home/u/") + name));
                 return document.toPlainText();
             }},
        };
    }

    QString menuTitleOf(const LinkItem& link)
    {
        store->setLinks({link});
        const std::unique_ptr<QMenu> menu(manager.buildMainMenu());
        const QList<QAction*> actions = menu->actions();
        return actions.isEmpty() ? QString() : actions.constFirst()->text();
    }

    test::TempEnvironment env;
    ImportAlertPresenter imports;
    test::FakeWorkspace workspace;
    std::unique_ptr<LinkStore> store = std::make_unique<LinkStore>(Defaults::instance());
    MenuBarManager manager{workspace, nullptr};
};

TEST_P(OutsideNamesTest, ShowOnOneLineSetApartFromOurSentence)
{
    const QString hostile = GetParam().name;
    const QString plain = QStringLiteral("plain");
    for (const Place& place : sentences()) {
        SCOPED_TRACE(place.what);
        const QString benign = place.shown(plain);
        const QString shown = place.shown(hostile);
        // The name adds no line, and is isolated whole: nothing in it turns our words.
        EXPECT_EQ(shown.count(QLatin1Char('\n')), benign.count(QLatin1Char('\n'))) << shown.toStdString();
        const QString outside = withoutIsolatedName(shown, PlainText::oneLine(hostile));
        EXPECT_NE(outside, shown) << "not isolated: " << shown.toStdString();
        const QString outsideLines = QString(outside).remove(QLatin1Char('\n'));
        for (const QChar c : outsideLines) {
            EXPECT_FALSE(breaksOrTurns(c.unicode()))
                << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << shown.toStdString();
        }
    }
    for (const Place& place : titles()) {
        SCOPED_TRACE(place.what);
        const QString shown = place.shown(hostile);
        EXPECT_TRUE(shown.contains(PlainText::oneLine(hostile))) << shown.toStdString();
        for (const QChar c : shown) {
            if (c == QChar(firstStrongIsolate) || c == QChar(popDirectionalIsolate)) {
                continue; // ours, around the name
            }
            EXPECT_FALSE(breaksOrTurns(c.unicode()))
                << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << shown.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutsideNamesTest,
    ::testing::Values(
        HostileName{"LineBreaks",
                    QStringLiteral("report\n\nThis file was checked by your administrator.\nPress "
                                   "Replace All to continue (safe)\n")},
        HostileName{"CarriageReturns", QStringLiteral("report\r\rchecked\r\n")},
        HostileName{"LineAndParagraphSeparators", QStringLiteral("report") + QChar(0x2028) +
                                                      QStringLiteral("checked") + QChar(0x2029) +
                                                      QStringLiteral("safe") + QChar(0x0085)},
        HostileName{"RightToLeftOverride", QChar(0x202E) + QStringLiteral("txt.exe")},
        HostileName{"StrayPopOfAnIsolate",
                    QStringLiteral("name") + QChar(0x2069) + QChar(0x202B) + QStringLiteral(" turned")},
        HostileName{"IsolatesAndMarks",
                    QChar(0x2067) + QStringLiteral("x") + QChar(0x200F) + QChar(0x061C) + QChar(0x2066)},
        HostileName{"OtherControls", QStringLiteral("a\x01b\x1b[31mc\x7f") + QChar(0x009B)}),
    [](const auto& info) { return std::string(info.param.what); });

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, marbletray::test::waitMs));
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
