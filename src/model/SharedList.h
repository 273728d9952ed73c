#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace marbletray {

/// A list that copies on write: copies share one vector until one of them is changed, and
/// then only that list is copied (its elements' own lists stay shared). A copy of a tree whose
/// members are held this way costs its top level, not its size, so the store can hand its
/// tree to the settings writer, the views and the export without copying it. Reading goes
/// through the const members; every non-const member makes the list its own first. Not
/// thread-safe by itself: a list shared with another thread is only read there.
template <typename T> class SharedList
{
public:
    using Vector = std::vector<T>;
    using value_type = T;
    using size_type = typename Vector::size_type;
    using difference_type = typename Vector::difference_type;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;

    SharedList() = default;
    SharedList(Vector items) // NOLINT(google-explicit-constructor): stands where a vector stood
        : m_d(items.empty() ? nullptr : std::make_shared<Vector>(std::move(items)))
    {}
    SharedList(std::initializer_list<T> items)
        : SharedList(Vector(items))
    {}
    template <typename It>
    SharedList(It first, It last)
        : SharedList(Vector(first, last))
    {}

    /// The elements, read only; never copies.
    const Vector& items() const { return m_d ? *m_d : noItems(); }
    operator const Vector&() const { return items(); } // NOLINT(google-explicit-constructor)
    /// The elements, to change: the list is made this holder's own first.
    Vector& edit()
    {
        if (!m_d) {
            m_d = std::make_shared<Vector>();
        } else if (m_d.use_count() > 1) {
            m_d = std::make_shared<Vector>(*m_d);
        }
        return *m_d;
    }
    /// The elements as a vector of their own (no copy when this holder was the only one).
    Vector take() &&
    {
        if (!m_d) {
            return {};
        }
        if (m_d.use_count() == 1) {
            Vector out = std::move(*m_d);
            m_d.reset();
            return out;
        }
        Vector out = *m_d;
        m_d.reset();
        return out;
    }
    /// Whether both hold the very same elements (without comparing them).
    bool sharesWith(const SharedList& other) const { return m_d == other.m_d; }

    size_type size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    const_iterator cbegin() const { return items().begin(); }
    const_iterator cend() const { return items().end(); }
    const T& operator[](size_type i) const { return items()[i]; }
    const T& at(size_type i) const { return items().at(i); }
    const T& front() const { return items().front(); }
    const T& back() const { return items().back(); }

    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    T& operator[](size_type i) { return edit()[i]; }
    T& at(size_type i) { return edit().at(i); }
    T& front() { return edit().front(); }
    T& back() { return edit().back(); }
    void push_back(const T& item) { edit().push_back(item); }
    void push_back(T&& item) { edit().push_back(std::move(item)); }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    // Positions given as iterators come from the non-const `begin`, which made the list this
    // holder's own already.
    template <typename... Args> iterator insert(const_iterator position, Args&&... args)
    {
        return edit().insert(position, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator position) { return edit().erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return edit().erase(first, last); }
    void pop_back() { edit().pop_back(); }
    void reserve(size_type count) { edit().reserve(count); }
    void swap(Vector& other) { edit().swap(other); }
    void clear() { m_d.reset(); }

    bool operator==(const SharedList& other) const { return m_d == other.m_d || items() == other.items(); }
    bool operator==(const Vector& other) const { return items() == other; }

private:
    static const Vector& noItems()
    {
        static const Vector none;
        return none;
    }

    std::shared_ptr<Vector> m_d;
};

} // namespace marbletray
