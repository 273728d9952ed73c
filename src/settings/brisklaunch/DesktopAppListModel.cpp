/*
 * Keeps application rows in sorted order and offers those that match the current search as a Qt
 * list model. m_rows holds the full list and m_visible holds indices into it, so a row number from
 * a view goes through m_visible before it reaches an entry or an icon. setRows() and setQuery()
 * rebuild m_visible through refilter() inside a model reset. sortedRows() is static and uses no
 * model state, so it can run on a worker before setRows() takes its result.
 */
#include "settings/brisklaunch/DesktopAppListModel.h"

#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"

#include <QCollator>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace marbletray {

DesktopAppListModel::DesktopAppListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

QString DesktopAppListModel::searchKey(const QString& text)
{
    return text.trimmed().normalized(QString::NormalizationForm_C).toLower();
}

std::vector<DesktopAppListModel::Row> DesktopAppListModel::sortedRows(std::vector<DesktopAppEntry> entries)
{
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (DesktopAppEntry& entry : entries) {
        Row row;
        // Both keys are taken before the entry is moved into the row, since the move leaves its
        // strings unspecified.
        row.nameKey = searchKey(entry.name);
        row.idKey = searchKey(entry.id);
        row.entry = std::move(entry);
        rows.push_back(std::move(row));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare by value: "Tool 2" comes before "Tool 10".
    collator.setNumericMode(true);
    std::stable_sort(rows.begin(), rows.end(), [&collator](const Row& a, const Row& b) {
        const int byName = collator.compare(a.entry.name, b.entry.name);
        return byName != 0 ? byName < 0 : a.entry.id < b.entry.id;
    });
    return rows;
}

bool DesktopAppListModel::matches(const Row& row, const QString& queryKey)
{
    return queryKey.isEmpty() || row.nameKey.contains(queryKey) || row.idKey.contains(queryKey);
}

void DesktopAppListModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Indexed like m_rows, not like the visible rows, so a looked-up icon survives a change of
    // query.
    m_iconCache.assign(m_rows.size(), std::nullopt);
    refilter();
    endResetModel();
}

void DesktopAppListModel::setQuery(const QString& query)
{
    const QString key = searchKey(query);
    // Queries that differ only in case or outer spaces share a key: " Mail" after "mail" causes no
    // reset.
    if (key == m_queryKey)
        return;
    beginResetModel();
    m_queryKey = key;
    refilter();
    endResetModel();
}

void DesktopAppListModel::refilter()
{
    m_visible.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (matches(m_rows[i], m_queryKey))
            m_visible.push_back(int(i));
    }
}

std::optional<DesktopAppEntry> DesktopAppListModel::entryAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size()))
        return std::nullopt;
    // With m_visible holding 2 and 5, row 1 gives m_rows[5].
    return m_rows[size_t(m_visible[size_t(row)])].entry;
}

int DesktopAppListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant DesktopAppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_visible.size()))
        return {};
    const size_t at = size_t(m_visible[size_t(index.row())]);
    const DesktopAppEntry& entry = m_rows[at].entry;
    switch (role) {
    case Qt::DisplayRole:
        return entry.name;
    case Qt::ToolTipRole:
        return PlainText::toolTip(entry.id);
    case IdRole:
        return entry.id;
    case Qt::DecorationRole: {
        std::optional<QIcon>& icon = m_iconCache[at];
        if (!icon) {
            QIcon found = DesktopApps::iconFor(entry.iconName);
            // Without an icon theme the generic icon can be missing too: never a blank row.
            if (found.isNull()) {
                const QColor color = QGuiApplication::palette().color(QPalette::Text);
                found =
                    QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("square.grid.2x2"), 32, color)));
            }
            icon = std::move(found);
            ++m_iconsLoaded;
        }
        return *icon;
    }
    default:
        return {};
    }
}

} // namespace marbletray
