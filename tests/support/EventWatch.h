#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace marbletray::test {

/// While it lives, shows `seen` every event of `type` that reaches `watched` (or, with none,
/// any object of the application) before it is handled: a test waits on the event itself,
/// never on a time.
class EventWatch final : public QObject
{
    Q_DISABLE_COPY_MOVE(EventWatch)

public:
    EventWatch(QEvent::Type type, QObject* watched, std::function<void(QObject*, QEvent*)> seen)
        : m_type(type)
        , m_watched(watched ? watched : QCoreApplication::instance())
        , m_seen(std::move(seen))
    {
        m_watched->installEventFilter(this);
    }
    ~EventWatch() override
    {
        // What it watched may have gone first.
        if (m_watched) {
            m_watched->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == m_type) {
            m_seen(object, event);
        }
        return false;
    }

private:
    QEvent::Type m_type;
    QPointer<QObject> m_watched;
    std::function<void(QObject*, QEvent*)> m_seen;
};

} // namespace marbletray::test
