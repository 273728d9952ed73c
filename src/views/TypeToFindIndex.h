#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace marbletray {

/// The names of a list's rows as type-to-find reads them, for the row a typed text selects:
/// the first row at or after a start row, round the end, whose name begins with the text,
/// case aside (`QString::startsWith` with `Qt::CaseInsensitive`, as a plain pass over the rows
/// would find it). Each name is kept case-folded as that comparison folds it, in row order and
/// in the order of the folded names: `find` is a binary search for the names that begin with
/// the text, then one pass over their row numbers (no name read), however long the letters
/// the names share.
///
/// The rows follow the list's changes at the cost of what changed: rows put in or taken out,
/// and rows whose names may have changed (unchanged names are passed over by comparison; a
/// stretch whose names are those of before rotated, as a move makes it, only renumbers its
/// rows). Each changed name is folded and placed by binary search; besides, a change renumbers
/// the rows after it, a pass over numbers.
class TypeToFindIndex
{
public:
    /// Every row again: `names` in row order.
    void reset(const std::vector<QString>& names);
    /// Rows put in at `first`, with `names`.
    void insertRows(int first, const std::vector<QString>& names);
    /// Rows [first, first + count) taken out.
    void removeRows(int first, int count);
    /// Rows [first, first + names.size()) now named `names` (some perhaps as before).
    void changeRows(int first, const std::vector<QString>& names);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    /// The name of `row`, case-folded (see `folded`).
    QStringView foldedName(int row) const
    {
        const Row& r = m_rows[static_cast<size_t>(row)];
        return QStringView(m_pool.data() + r.offset, static_cast<qsizetype>(r.size));
    }
    /// The row `text` selects: the first at or after `start` whose name begins with `text`,
    /// case aside, else the first such row from the top; -1 when no name begins with it.
    int find(QStringView text, int start) const;

    /// `text` case-folded, unit for unit as `QString::startsWith` with `Qt::CaseInsensitive`
    /// compares: each character folded (`QChar::toCaseFolded`), a surrogate pair as the one
    /// character it makes, a lone half of one as it is (`QString::toCaseFolded` may put a
    /// replacement character for it).
    static QString folded(QStringView text);

private:
    /// Where a row's folded name lies in `m_pool`.
    struct Row
    {
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    /// Gives `row` the folded name `name` (its old letters become garbage).
    void setFolded(int row, QStringView name);
    /// Folds `name` into the pool for `row`.
    void setName(int row, QStringView name);
    /// `added` (rows whose folded names are in place, absent from `m_order`) put in order.
    void mergeIn(std::vector<int> added);
    /// Where `row` is in `m_order` (found by its folded name as it is in the pool).
    std::vector<int>::iterator placeOf(int row);
    /// The rows [first, end) rotated, if `given(row)` (their names now, folded) are their
    /// names of before, rotated; whether they were.
    template <typename Given> bool rotateInto(int first, int end, const Given& given);
    /// Copies the live folded names into a pool of their own once most of it is garbage.
    void compactPool();

    std::vector<Row> m_rows;
    /// Every row's folded name, one after another (changed names are added at the end).
    std::vector<char16_t> m_pool;
    /// Units of `m_pool` no row uses any more.
    size_t m_garbage = 0;
    /// The rows in the order of their folded names.
    std::vector<int> m_order;
};

} // namespace marbletray
