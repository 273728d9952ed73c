/*
 * Drives the panel through its child widgets, found by object name, and checks what reaches the
 * WiFiManager it edits. Google Test builds a new fixture, and so a new panel, for each test, while
 * the manager is the one shared instance. Checks run both ways: text typed in the panel must show
 * up in the manager's names, and changes made on the manager must show up in the panel's rows.
 * Where a write must not happen, a spy on syncableSettingsChanged counts the announcements.
 */
#include "settings/widgets/panels/WiFiPanel.h"

#include "platform/AppEvents.h"
#include "platform/look/Palette.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "widgets/WiFiManager.h"
#include "support/Waits.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// The form in which the manager is asked for this access point: lower case with colons.
// "AA-BB-CC-DD-EE-FF" typed in the panel must end up under this key.
const QString office = QStringLiteral("aa:bb:cc:dd:ee:ff");

class WiFiPanelTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so the panel already exists when the switch goes on.
    void SetUp() override { m_wifi.setIsEnabled(true); }

    QLineEdit* field(const QString& name) const { return m_panel.findChild<QLineEdit*>(name); }
    QLineEdit* newBssid() const { return field(QStringLiteral("newApBssidLineEdit")); }
    QLineEdit* newName() const { return field(QStringLiteral("newApNameLineEdit")); }
    // The BSSID is part of the object name, so it must be given exactly as the row has it;
    // findChild returns null when there is no such row.
    QLineEdit* rowName(const QString& bssid) const
    {
        return field(QStringLiteral("apNameLineEdit_") + bssid);
    }
    QToolButton* addButton() const { return m_panel.findChild<QToolButton*>(QStringLiteral("addApButton")); }
    bool bssidIsRed() const
    {
        return newBssid()->palette().color(QPalette::Text) == Palette::system(Palette::SystemColor::Red);
    }

    // Members are built in this order and destroyed in reverse, so the environment is in place
    // before the manager is fetched and outlasts the panel.
    test::TempEnvironment m_env;
    WiFiManager& m_wifi = WiFiManager::shared();
    WiFiPanel m_panel{m_wifi};
};

TEST_F(WiFiPanelTest, BssidValidityColoursTheFieldAndGuardsTheAddControl)
{
    struct Case
    {
        QString text;
        bool valid;
    };
    const std::vector<Case> table{
        {QStringLiteral("AA-BB-CC-DD-EE-FF"), true},
        {QStringLiteral("a:b:c:d:e:f"), true},
        {QStringLiteral("  aa:bb:cc:dd:ee:ff \t"), true},
        {QStringLiteral("aa:bb:cc:dd:ee"), false},
        {QStringLiteral("aa::bb:cc:dd:ee"), false},
        {QStringLiteral("aaa:bb:cc:dd:ee:ff"), false},
        {QStringLiteral("gg:bb:cc:dd:ee:ff"), false},
        // Full-width digits and letters look like hex but are not ASCII.
        {QString::fromUtf8("\uff11\uff11:22:33:44:55:66"), false},
        {QString::fromUtf8("\uff41a:bb:cc:dd:ee:ff"), false},
        {QString::fromUtf8("\u0661\u0661:22:33:44:55:66"), false},
    };
    // With a usable name in place, only the BSSID decides whether the add button is enabled.
    newName()->setText(QStringLiteral("Office"));
    for (const Case& c : table) {
        SCOPED_TRACE(c.text.toStdString());
        newBssid()->setText(c.text);
        EXPECT_EQ(m_panel.newAPBssidValid(), c.valid);
        EXPECT_EQ(addButton()->isEnabled(), c.valid);
        EXPECT_EQ(bssidIsRed(), !c.valid);
    }
    // Empty is a third state: nothing to add, yet not marked as an error.
    newBssid()->clear();
    EXPECT_FALSE(bssidIsRed());
    EXPECT_FALSE(addButton()->isEnabled());
}

TEST_F(WiFiPanelTest, AddingStoresTheTrimmedNameUnderTheNormalBssidAndEmptiesTheRow)
{
    // A row that is there beforehand shows that the new one joins it in order: "11:…" sorts before
    // "aa:…".
    m_wifi.setAPName(QStringLiteral("Lab"), QStringLiteral("11:22:33:44:55:66"));
    newBssid()->setText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    newName()->setText(QStringLiteral("  Home  "));
    // A click on a disabled button does nothing, so the checks below would fail without showing
    // why.
    ASSERT_TRUE(addButton()->isEnabled());
    QTest::mouseClick(addButton(), Qt::LeftButton);
    EXPECT_EQ(m_wifi.apName(office), QStringLiteral("Home"));
    EXPECT_EQ(m_panel.rowBssids(), QStringList({QStringLiteral("11:22:33:44:55:66"), office}));
    EXPECT_TRUE(newBssid()->text().isEmpty());
    EXPECT_TRUE(newName()->text().isEmpty());

    // The same access point in another form replaces the name; one row stays.
    newBssid()->setText(QStringLiteral("AA:bb:CC:dd:EE:ff"));
    newName()->setText(QStringLiteral("Office"));
    m_panel.addNamedAP();
    EXPECT_EQ(m_wifi.apName(office), QStringLiteral("Office"));
    EXPECT_EQ(m_panel.rowBssids().size(), 2);
}

TEST_F(WiFiPanelTest, ANameOfLineBreaksKeepsTheAddRowAndStoresNothing)
{
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    newBssid()->setText(office);
    newName()->setText(QStringLiteral("\n\r\n"));
    EXPECT_FALSE(addButton()->isEnabled());
    // Called directly, past the disabled button, so the method itself has to refuse the name.
    m_panel.addNamedAP();
    EXPECT_TRUE(m_wifi.apNames().isEmpty());
    EXPECT_EQ(newBssid()->text(), office);
    EXPECT_EQ(newName()->text(), QStringLiteral("\n\r\n"));
    EXPECT_EQ(synced.count(), 0);
}

TEST_F(WiFiPanelTest, ARowWritesOnlyANewNonBlankName)
{
    // Stored before the spy exists, so this change is not in its count.
    m_wifi.setAPName(QStringLiteral("Office"), office);
    QLineEdit* name = rowName(office);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Office"));
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);

    // The last value is not blank: trimmed, " Office " equals the stored name, so there is nothing
    // new to write.
    for (const QString& blank :
         {QString(), QStringLiteral("  \t"), QStringLiteral("\n \n"), QStringLiteral(" Office ")}) {
        SCOPED_TRACE(blank.toStdString());
        name->setText(blank);
        EXPECT_EQ(m_wifi.apName(office), QStringLiteral("Office"));
    }
    EXPECT_EQ(synced.count(), 0);
    // The same pointer means the row was kept, not rebuilt, while its text changed.
    EXPECT_EQ(rowName(office), name);

    name->setText(QStringLiteral("  Big office "));
    EXPECT_EQ(m_wifi.apName(office), QStringLiteral("Big office"));
    EXPECT_EQ(synced.count(), 1);
}

TEST_F(WiFiPanelTest, RowsFollowTheServiceInPlaceAndAFocusedNameKeepsItsText)
{
    m_wifi.setAPName(QStringLiteral("Office"), office);
    m_panel.show();
    m_panel.activateWindow();
    // A widget gets keyboard focus only in an active window, and the focus is what protects the
    // text here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_panel, marbletray::test::waitMs));
    QLineEdit* name = rowName(office);
    name->setFocus();
    // The trailing space makes the field differ from the stored "Office", as when someone is
    // halfway through typing "Office 2".
    name->setText(QStringLiteral("Office "));

    // Names changed elsewhere: a new row joins in its sorted place, the others stay put.
    WiFiManager::APNames names = m_wifi.apNames();
    names.insert(office, QStringLiteral("Renamed"));
    names.insert(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Hall"));
    m_wifi.replaceAPNames(names);
    EXPECT_EQ(m_panel.rowBssids(), QStringList({QStringLiteral("00:11:22:33:44:55"), office}));
    EXPECT_EQ(rowName(office), name);
    EXPECT_EQ(name->text(), QStringLiteral("Office "));
    EXPECT_EQ(rowName(QStringLiteral("00:11:22:33:44:55"))->text(), QStringLiteral("Hall"));

    m_panel.findChild<QToolButton*>(QStringLiteral("removeApButton_00:11:22:33:44:55"))->click();
    EXPECT_FALSE(m_wifi.apName(QStringLiteral("00:11:22:33:44:55")).has_value());
    EXPECT_EQ(m_panel.rowBssids(), QStringList({office}));
}

TEST_F(WiFiPanelTest, SwitchedOffTheEditorHidesAndKeepsTheAddRowText)
{
    // Too short to be a valid BSSID, so the text lives only in the field and must survive there.
    newBssid()->setText(QStringLiteral("aa:bb"));
    QWidget* options = m_panel.findChild<QWidget*>(QStringLiteral("optionsWidget"));
    m_wifi.setIsEnabled(false);
    // The panel is never shown in this test, so isVisible() would be false either way;
    // isVisibleTo() tells whether the widget itself is hidden within the panel.
    EXPECT_FALSE(options->isVisibleTo(&m_panel));
    m_wifi.setIsEnabled(true);
    EXPECT_TRUE(options->isVisibleTo(&m_panel));
    EXPECT_EQ(newBssid()->text(), QStringLiteral("aa:bb"));
}

} // namespace
} // namespace marbletray
