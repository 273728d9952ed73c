/*
 * Edits the names given to access points, with the service's map as the source of the rows.
 * syncRows() builds and updates rows from that map, and edits go back through setAPName(); the
 * resulting apNamesChanged runs syncRows() again, even while the user is typing. m_rows and
 * m_rowsLayout describe the same rows and must change together. The add row stands apart:
 * updateAddRow() checks its two fields on each text change, and addNamedAP() stores the pair.
 */
#include "settings/widgets/panels/WiFiPanel.h"

#include "platform/look/Palette.h"
#include "settings/widgets/WidgetPanels.h"
#include "views/TextStyles.h"
#include "widgets/WiFiManager.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace marbletray {

namespace {

// Shared by the header title, each row's label and the add row's field; with the same spacing of 8
// in all three, the columns line up.
constexpr int bssidColumnWidth = 140;
constexpr int fieldPointSize = 11;

QFont monospaced(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

QFont sized(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

QLabel* columnTitle(const char* key, QWidget* parent)
{
    return TextStyles::secondaryLabel(qtTrId(key), TextStyles::Style::Caption2, parent);
}

} // namespace

WiFiPanel::WiFiPanel(WiFiManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "wifiPanel", "wifi.subtitle");

    QVBoxLayout* options = nullptr;
    m_options = WidgetPanelParts::optionsBlock(this, 6, &options);
    options->addWidget(WidgetPanelParts::captionLabel("wifi.namedAPs", m_options));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* bssidTitle = columnTitle("BSSID", m_options);
    bssidTitle->setFixedWidth(bssidColumnWidth);
    header->addWidget(bssidTitle);
    header->addWidget(columnTitle("wifi.apNamePlaceholder", m_options));
    header->addStretch(1);
    options->addLayout(header);

    // The rows have a container of their own, so an index in m_rowsLayout is a row's position with
    // no header or add row to count.
    auto* rows = new QWidget(m_options);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    options->addWidget(rows);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_newBssid = new QLineEdit(m_options);
    m_newBssid->setObjectName(QStringLiteral("newApBssidLineEdit"));
    // qtTrId() returns the id itself when no translation is found, and here the id is the pattern
    // to type.
    m_newBssid->setPlaceholderText(qtTrId("00:00:00:00:00:00"));
    m_newBssid->setFont(monospaced(fieldPointSize));
    m_newBssid->setFixedWidth(bssidColumnWidth);
    addRow->addWidget(m_newBssid);
    m_newName = new QLineEdit(m_options);
    m_newName->setObjectName(QStringLiteral("newApNameLineEdit"));
    m_newName->setPlaceholderText(qtTrId("wifi.apNamePlaceholder"));
    m_newName->setFont(sized(fieldPointSize));
    addRow->addWidget(m_newName, 1);
    m_add = new QToolButton(m_options);
    m_add->setObjectName(QStringLiteral("addApButton"));
    m_add->setAutoRaise(true);
    m_add->setIcon(
        WidgetPanelParts::glyph(QStringLiteral("plus.circle.fill"), 14, WidgetPanelParts::accentColor(this)));
    m_add->setIconSize(QSize(14, 14));
    addRow->addWidget(m_add);
    options->addLayout(addRow);
    layout->addWidget(m_options);

    m_options->setVisible(m_manager.isEnabled());
    // Both calls use the widgets made above, so they come after the whole block is built; they set
    // the starting state that the signals below then keep up to date.
    syncRows();
    updateAddRow();

    connect(m_newBssid, &QLineEdit::textChanged, this, &WiFiPanel::updateAddRow);
    connect(m_newName, &QLineEdit::textChanged, this, &WiFiPanel::updateAddRow);
    connect(m_add, &QToolButton::clicked, this, &WiFiPanel::addNamedAP);
    connect(&m_manager, &WiFiManager::isEnabledChanged, this,
            [this] { m_options->setVisible(m_manager.isEnabled()); });
    connect(&m_manager, &WiFiManager::apNamesChanged, this, &WiFiPanel::syncRows);
}

bool WiFiPanel::newAPBssidValid() const
{
    return WiFiManager::normalizedBSSID(m_newBssid->text()).has_value();
}

// The normalised BSSID is the key, not the text as typed. A name already stored under it is not
// written again, but the fields are still cleared as after a new entry.
void WiFiPanel::addNamedAP()
{
    const std::optional<QString> bssid = WiFiManager::normalizedBSSID(m_newBssid->text());
    const QString name = m_newName->text().trimmed();
    // An invalid BSSID or a blank name (line breaks included) adds nothing and keeps the text.
    if (!bssid || name.isEmpty())
        return;
    if (m_manager.apName(*bssid) != name)
        m_manager.setAPName(name, *bssid);
    // Clearing emits textChanged, so updateAddRow() disables the add button again.
    m_newBssid->clear();
    m_newName->clear();
}

// Reads the layout, not m_rows, to give the order on screen; each row carries its BSSID in the
// property set by makeRow().
QStringList WiFiPanel::rowBssids() const
{
    QStringList bssids;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget* row = m_rowsLayout->itemAt(i)->widget())
            bssids.append(row->property("bssid").toString());
    }
    return bssids;
}

// Works in two passes: rows whose key is gone are dropped first, then the names are walked in
// order. After the first pass the rows left are a subset of the names, which the insert position
// below relies on.
void WiFiPanel::syncRows()
{
    const WiFiManager::APNames& names = m_manager.apNames();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (names.contains(it.key())) {
            ++it;
            continue;
        }
        m_rowsLayout->removeWidget(it->widget);
        // A row waiting for deletion is still a child of the container, so it is hidden at once.
        // Deletion is deferred because this can run inside the click of the row's own remove
        // button.
        it->widget->hide();
        it->widget->deleteLater();
        it = m_rows.erase(it);
    }
    // Keys come sorted (plain string order); new rows go to their place, the rest stay.
    int index = 0;
    // All earlier names have their rows by now, so index is the right place: with rows A and C and
    // names A, B, C, B goes in at 1 and C moves to 2.
    for (auto it = names.cbegin(); it != names.cend(); ++it, ++index) {
        auto row = m_rows.find(it.key());
        if (row == m_rows.end()) {
            row = m_rows.insert(it.key(), makeRow(it.key()));
            m_rowsLayout->insertWidget(index, row->widget);
        }
        // A focused field keeps what is being typed (a space before the next word).
        if (!row->name->hasFocus() && row->name->text() != it.value()) {
            // Text that came from the service must not return to rowEdited() as if the user had
            // typed it.
            const QSignalBlocker blocker(row->name);
            row->name->setText(it.value());
        }
    }
}

// Builds a row with an empty name field; syncRows() places it and fills in the stored name.
WiFiPanel::Row WiFiPanel::makeRow(const QString& bssid)
{
    Row row;
    // Has no parent yet: inserting it into the rows layout makes the container its owner.
    row.widget = new QWidget;
    row.widget->setProperty("bssid", bssid);
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(bssid, row.widget);
    label->setTextFormat(Qt::PlainText);
    label->setFont(monospaced(fieldPointSize));
    label->setFixedWidth(bssidColumnWidth);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    label->setPalette(palette);
    layout->addWidget(label);
    row.name = new QLineEdit(row.widget);
    row.name->setObjectName(QStringLiteral("apNameLineEdit_") + bssid);
    row.name->setFont(sized(fieldPointSize));
    layout->addWidget(row.name, 1);
    auto* remove = new QToolButton(row.widget);
    remove->setObjectName(QStringLiteral("removeApButton_") + bssid);
    remove->setAutoRaise(true);
    remove->setToolTip(qtTrId("edit.deleteLink"));
    remove->setIcon(WidgetPanelParts::glyph(QStringLiteral("trash"), 11, Palette::secondaryLabel()));
    remove->setIconSize(QSize(11, 11));
    layout->addWidget(remove);

    // The BSSID is captured by value, so the handler does not depend on the map key it came from.
    connect(row.name, &QLineEdit::textChanged, this,
            [this, bssid](const QString& text) { rowEdited(bssid, text); });
    // Only the remove control deletes a name.
    connect(remove, &QToolButton::clicked, this, [this, bssid] { m_manager.setAPName(QString(), bssid); });
    return row;
}

// Runs on each text change, so names are stored while typing, without a commit step. With "Office"
// stored, typing a space after it trims to the same name and writes nothing.
void WiFiPanel::rowEdited(const QString& bssid, const QString& text)
{
    // The service's own trim: a blank text (line breaks too) writes nothing and keeps the
    // name; the stored name typed again is no change.
    const QString name = text.trimmed();
    if (name.isEmpty() || m_manager.apName(bssid) == name)
        return;
    m_manager.setAPName(name, bssid);
}

void WiFiPanel::updateAddRow()
{
    const bool valid = newAPBssidValid();
    QPalette palette = m_newBssid->palette();
    // An empty field is not marked as an error; only text that is present and not a BSSID turns
    // red.
    palette.setColor(QPalette::Text, m_newBssid->text().isEmpty() || valid
                                         ? QWidget::palette().color(QPalette::Text)
                                         : Palette::system(Palette::SystemColor::Red));
    m_newBssid->setPalette(palette);
    // Uses the same two conditions as addNamedAP(), which checks them again itself because it is
    // public and can be called without the button.
    m_add->setEnabled(valid && !m_newName->text().trimmed().isEmpty());
}

} // namespace marbletray
