#pragma once

#include "platform/desktop/DesktopApps.h"

#include <QAbstractListModel>
#include <QIcon>

#include <optional>
#include <vector>

namespace marbletray {

/// The installed applications of the chooser, in display order, narrowed by a search. Icons
/// are looked up only when a view asks for a row, so only rows on screen cost a theme lookup.
class DesktopAppListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAppListModel)

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1,
    };

    /// One application with its search keys.
    struct Row
    {
        DesktopAppEntry entry;
        QString nameKey;
        QString idKey;
    };

    explicit DesktopAppListModel(QObject* parent = nullptr);

    /// The search form of a text: trimmed, NFC, lower-cased.
    static QString searchKey(const QString& text);
    /// Rows of `entries` sorted by name for people (locale collation, numbers by value), then id.
    static std::vector<Row> sortedRows(std::vector<DesktopAppEntry> entries);
    /// Whether a row matches a query already in search form (empty matches everything).
    static bool matches(const Row& row, const QString& queryKey);

    void setRows(std::vector<Row> rows);
    /// Narrows the list to rows whose name or id contains `query` (in search form).
    void setQuery(const QString& query);

    /// The entry shown at `row`; none out of range.
    std::optional<DesktopAppEntry> entryAt(int row) const;
    /// Icons looked up so far.
    int iconsLoaded() const { return m_iconsLoaded; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    std::vector<Row> m_rows;
    std::vector<int> m_visible;
    QString m_queryKey;
    mutable int m_iconsLoaded = 0;
    mutable std::vector<std::optional<QIcon>> m_iconCache;
};

} // namespace marbletray
