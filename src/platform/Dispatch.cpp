#include "platform/Dispatch.h"

namespace marbletray::Dispatch {

QThreadPool& backgroundPool()
{
    // Not the global pool: blocking file checks must not starve Qt's own users of it.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

} // namespace marbletray::Dispatch
