#include "platform/settings/DeferredBytes.h"

#include <mutex>
#include <optional>

namespace marbletray {

struct DeferredBytes::State
{
    std::mutex mutex;
    std::function<QByteArray()> make;
    std::optional<QByteArray> bytes;
};

DeferredBytes::DeferredBytes(std::function<QByteArray()> make)
    : m_state(std::make_shared<State>())
{
    m_state->make = std::move(make);
}

QByteArray DeferredBytes::bytes() const
{
    if (!m_state) {
        return {};
    }
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->bytes) {
        m_state->bytes = m_state->make ? m_state->make() : QByteArray();
        // What the maker held (a copy of the tree) is not needed any more.
        m_state->make = nullptr;
    }
    return *m_state->bytes;
}

} // namespace marbletray
