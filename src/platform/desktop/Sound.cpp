#include "platform/desktop/Sound.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <canberra.h>

#include <atomic>
#include <mutex>

namespace marbletray {
namespace {

const Log soundLog("Sound");

/// libcanberra's player. Its functions are thread-safe; playing runs on the background pool
/// because opening the audio backend can take a while.
class CanberraSound final : public Sound
{
public:
    void playEvent(const QString& eventId) override
    {
        const QByteArray id = eventId.toUtf8();
        Dispatch::backgroundPool().start([this, id] { play(id); });
    }

private:
    void play(const QByteArray& id)
    {
        std::lock_guard lock(m_mutex);
        if (!m_context) {
            ca_context* context = nullptr;
            const int made = ca_context_create(&context);
            if (made != CA_SUCCESS) {
                reportOnce(made);
                return;
            }
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "marbleTray", CA_PROP_APPLICATION_ID,
                                    "marbletray", nullptr);
            // Kept for the life of the process: destroying it would cut a sound short.
            m_context = context;
        }
        const int played = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
        if (played != CA_SUCCESS)
            reportOnce(played);
    }

    void reportOnce(int code)
    {
        if (!m_reported.exchange(true))
            soundLog.notice("Cannot play event sounds: %{public}s", ca_strerror(code));
    }

    std::mutex m_mutex;
    ca_context* m_context = nullptr;
    std::atomic<bool> m_reported{false};
};

} // namespace

Sound& Sound::desktop()
{
    static CanberraSound* sound = new CanberraSound;
    return *sound;
}

} // namespace marbletray
