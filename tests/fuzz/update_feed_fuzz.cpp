// The update feed: any bytes either fail the decode with a reason, or give a record whose
// version and build are short and whose address is absolute https without user info.
#include "services/UpdateInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace marbletray;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<UpdateInfo> info = UpdateInfo::decode(bytes, error);
    if (!info) {
        if (error.isEmpty()) {
            std::fprintf(stderr, "update_feed: a failure without a reason\n");
            std::abort();
        }
        return 0;
    }
    const bool sound = info->version.size() <= UpdateInfo::maxVersionLength &&
                       info->build.size() <= UpdateInfo::maxVersionLength && info->url.isValid() &&
                       info->url.scheme() == QLatin1String("https") && !info->url.host().isEmpty() &&
                       info->url.userInfo().isEmpty();
    if (!sound) {
        std::fprintf(stderr, "update_feed: an unsound record: %s\n", qPrintable(info->url.toString()));
        std::abort();
    }
    return 0;
}
