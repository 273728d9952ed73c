#include "views/TypeToFindIndex.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <numeric>

namespace marbletray {
namespace {

// `size` units of `in` case-folded into `out`, as Qt's comparison case aside folds them: a
// surrogate pair as the one character it makes, any other unit (a lone half of a pair too) as
// the character it is.
void foldUnits(const char16_t* in, size_t size, char16_t* out)
{
    for (size_t i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            out[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t character = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, in[i + 1]));
            // A character beyond the first plane folds to one beyond it (Unicode's folding
            // keeps each script in its block); were it not so, it stays as it is.
            if (QChar::requiresSurrogates(character)) {
                out[i] = QChar::highSurrogate(character);
                out[i + 1] = QChar::lowSurrogate(character);
            } else {
                out[i] = unit;
                out[i + 1] = in[i + 1];
            }
            ++i;
        } else {
            out[i] = char16_t(QChar::toCaseFolded(char32_t(unit)));
        }
    }
}

// Beyond this many rows changed at once, the changed rows are taken out of the order in one
// pass rather than each found by a binary search, and put in by a merge.
constexpr size_t fewChanged = 8;
// How many places a rotated stretch is tried at when its first name comes back more than once.
constexpr int rotationTries = 4;

} // namespace

QString TypeToFindIndex::folded(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    foldUnits(text.utf16(), static_cast<size_t>(text.size()), reinterpret_cast<char16_t*>(out.data()));
    return out;
}

void TypeToFindIndex::reset(const std::vector<QString>& names)
{
    m_rows.assign(names.size(), Row{});
    m_pool.clear();
    m_garbage = 0;
    size_t units = 0;
    for (const QString& name : names) {
        units += static_cast<size_t>(name.size());
    }
    m_pool.reserve(units);
    for (size_t row = 0; row < names.size(); ++row) {
        setName(static_cast<int>(row), names[row]);
    }
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    std::sort(m_order.begin(), m_order.end(),
              [this](int a, int b) { return foldedName(a).compare(foldedName(b)) < 0; });
}

void TypeToFindIndex::setName(int row, QStringView name)
{
    Row& r = m_rows[static_cast<size_t>(row)];
    m_garbage += r.size;
    const size_t size = static_cast<size_t>(name.size());
    const size_t offset = m_pool.size();
    m_pool.resize(offset + size);
    foldUnits(name.utf16(), size, m_pool.data() + offset);
    r.offset = static_cast<uint32_t>(offset);
    r.size = static_cast<uint32_t>(size);
}

void TypeToFindIndex::setFolded(int row, QStringView name)
{
    Row& r = m_rows[static_cast<size_t>(row)];
    m_garbage += r.size;
    r.offset = static_cast<uint32_t>(m_pool.size());
    r.size = static_cast<uint32_t>(name.size());
    m_pool.insert(m_pool.end(), name.utf16(), name.utf16() + name.size());
}

void TypeToFindIndex::insertRows(int first, const std::vector<QString>& names)
{
    if (names.empty()) {
        return;
    }
    const int count = static_cast<int>(names.size());
    for (int& row : m_order) {
        row += row >= first ? count : 0;
    }
    m_rows.insert(m_rows.begin() + first, names.size(), Row{});
    std::vector<int> added(names.size());
    for (int i = 0; i < count; ++i) {
        setName(first + i, names[static_cast<size_t>(i)]);
        added[static_cast<size_t>(i)] = first + i;
    }
    mergeIn(std::move(added));
    compactPool();
}

void TypeToFindIndex::removeRows(int first, int count)
{
    if (count <= 0) {
        return;
    }
    const int end = first + count;
    if (static_cast<size_t>(count) <= fewChanged) {
        // A few: each found by a binary search, those after them renumbered.
        for (int row = first; row < end; ++row) {
            m_order.erase(placeOf(row));
        }
        for (int& row : m_order) {
            row -= row >= end ? count : 0;
        }
    } else {
        // One pass: the rows taken out left out, those after them renumbered.
        auto out = m_order.begin();
        for (const int row : m_order) {
            if (row < first) {
                *out++ = row;
            } else if (row >= end) {
                *out++ = row - count;
            }
        }
        m_order.erase(out, m_order.end());
    }
    for (int row = first; row < end; ++row) {
        m_garbage += m_rows[static_cast<size_t>(row)].size;
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
    compactPool();
}

void TypeToFindIndex::changeRows(int first, const std::vector<QString>& names)
{
    // The names given, folded one after another: what the rows are compared with.
    std::vector<size_t> starts(names.size() + 1, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        starts[i + 1] = starts[i] + static_cast<size_t>(names[i].size());
    }
    std::vector<char16_t> units(starts.back());
    for (size_t i = 0; i < names.size(); ++i) {
        foldUnits(QStringView(names[i]).utf16(), static_cast<size_t>(names[i].size()),
                  units.data() + starts[i]);
    }
    const auto given = [&units, &starts, first](int row) {
        const size_t i = static_cast<size_t>(row - first);
        return QStringView(units.data() + starts[i], static_cast<qsizetype>(starts[i + 1] - starts[i]));
    };
    // The stretch between the names that are as before, at either end.
    int begin = first;
    int end = first + static_cast<int>(names.size());
    while (begin < end && foldedName(begin) == given(begin)) {
        ++begin;
    }
    while (end > begin && foldedName(end - 1) == given(end - 1)) {
        --end;
    }
    if (begin == end || rotateInto(begin, end, given)) {
        return;
    }
    std::vector<int> changed;
    for (int row = begin; row < end; ++row) {
        if (foldedName(row) != given(row)) {
            changed.push_back(row);
        }
    }
    if (changed.size() <= fewChanged) {
        for (const int row : changed) {
            m_order.erase(placeOf(row));
        }
    } else {
        std::vector<char> out(static_cast<size_t>(end - begin), 0);
        for (const int row : changed) {
            out[static_cast<size_t>(row - begin)] = 1;
        }
        std::erase_if(m_order, [&out, begin, end](int row) {
            return row >= begin && row < end && out[static_cast<size_t>(row - begin)];
        });
    }
    for (const int row : changed) {
        setFolded(row, given(row));
    }
    mergeIn(std::move(changed));
    compactPool();
}

template <typename Given> bool TypeToFindIndex::rotateInto(int first, int end, const Given& given)
{
    const int length = end - first;
    // The rows now are those of before from `first + shift` on, then the ones before that.
    int tries = 0;
    for (int shift = 1; shift < length && tries < rotationTries; ++shift) {
        if (foldedName(first + shift) != given(first)) {
            continue;
        }
        ++tries;
        bool rotated = true;
        for (int i = 1; i < length && rotated; ++i) {
            rotated = foldedName(first + (i + shift) % length) == given(first + i);
        }
        if (!rotated) {
            continue;
        }
        // The same names in the same sorted order, at new rows: a few found by a binary
        // search each, else in one pass.
        const auto moved = [first, length, shift](int row) {
            return first + (row - first - shift + length) % length;
        };
        if (static_cast<size_t>(length) <= fewChanged) {
            std::vector<std::vector<int>::iterator> places;
            for (int row = first; row < end; ++row) {
                places.push_back(placeOf(row));
            }
            for (const auto place : places) {
                *place = moved(*place);
            }
        } else {
            for (int& row : m_order) {
                if (row >= first && row < end) {
                    row = moved(row);
                }
            }
        }
        std::rotate(m_rows.begin() + first, m_rows.begin() + first + shift, m_rows.begin() + end);
        return true;
    }
    return false;
}

std::vector<int>::iterator TypeToFindIndex::placeOf(int row)
{
    const QStringView key = foldedName(row);
    auto at = std::partition_point(m_order.begin(), m_order.end(),
                                   [this, key](int other) { return foldedName(other).compare(key) < 0; });
    // Among the rows of the same folded name, this one.
    while (at != m_order.end() && *at != row) {
        ++at;
    }
    Q_ASSERT(at != m_order.end());
    return at;
}

void TypeToFindIndex::mergeIn(std::vector<int> added)
{
    if (added.empty()) {
        return;
    }
    const auto less = [this](int a, int b) { return foldedName(a).compare(foldedName(b)) < 0; };
    if (added.size() <= fewChanged) {
        // A few: each put in its place.
        for (const int row : added) {
            m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), row, less), row);
        }
        return;
    }
    std::sort(added.begin(), added.end(), less);
    std::vector<int> merged;
    merged.reserve(m_order.size() + added.size());
    const size_t levels = size_t(std::bit_width(m_order.size()));
    if (added.size() * levels < m_order.size()) {
        // Fewer than the rows: each placed by a binary search, the rows between copied as
        // they are.
        auto from = m_order.begin();
        for (const int row : added) {
            const auto at = std::upper_bound(from, m_order.end(), row, less);
            merged.insert(merged.end(), from, at);
            merged.push_back(row);
            from = at;
        }
        merged.insert(merged.end(), from, m_order.end());
    } else {
        std::merge(m_order.begin(), m_order.end(), added.begin(), added.end(), std::back_inserter(merged),
                   less);
    }
    m_order = std::move(merged);
}

void TypeToFindIndex::compactPool()
{
    if (m_garbage < 4096 || m_garbage * 2 < m_pool.size()) {
        return;
    }
    std::vector<char16_t> pool;
    pool.reserve(m_pool.size() - m_garbage);
    for (Row& row : m_rows) {
        const size_t offset = pool.size();
        pool.insert(pool.end(), m_pool.begin() + row.offset, m_pool.begin() + row.offset + row.size);
        row.offset = static_cast<uint32_t>(offset);
    }
    m_pool = std::move(pool);
    m_garbage = 0;
}

int TypeToFindIndex::find(QStringView text, int start) const
{
    const QString key = folded(text);
    // The names that begin with the text lie together in the order, from the first name not
    // before it.
    const auto begin = std::partition_point(
        m_order.begin(), m_order.end(), [this, &key](int row) { return foldedName(row).compare(key) < 0; });
    const auto end = std::partition_point(begin, m_order.end(),
                                          [this, &key](int row) { return foldedName(row).startsWith(key); });
    constexpr int none = std::numeric_limits<int>::max();
    int after = none;
    int top = none;
    for (auto it = begin; it != end; ++it) {
        const int row = *it;
        if (row >= start && row < after) {
            after = row;
        }
        top = std::min(top, row);
    }
    if (after != none) {
        return after;
    }
    return top != none ? top : -1;
}

} // namespace marbletray
