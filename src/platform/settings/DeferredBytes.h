#pragma once

#include <QByteArray>
#include <QMetaType>

#include <functional>
#include <memory>

namespace marbletray {

/// Bytes made when first asked for, once, by whichever thread asks first: a large settings
/// value (the saved link tree) is then encoded by the settings writer, off the main thread,
/// from the immutable copy the maker holds. Copies share the one result. Thread-safe.
class DeferredBytes final
{
public:
    DeferredBytes() = default;
    /// `make` runs at most once, on any thread; it must only read what it holds.
    explicit DeferredBytes(std::function<QByteArray()> make);

    /// The bytes, made now when no thread has made them yet.
    QByteArray bytes() const;
    /// Whether both are copies of one value.
    bool isSameAs(const DeferredBytes& other) const { return m_state == other.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace marbletray

Q_DECLARE_METATYPE(marbletray::DeferredBytes)
