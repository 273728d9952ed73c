// The favicon search's reading of a fetched web page: any bytes give a list of absolute,
// valid icon addresses, in bounded time.
#include "launch/FaviconPage.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace marbletray;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("https://example.org/dir/page.html"));
    for (const QUrl& url : FaviconPage::iconLinkURLs(FaviconPage::decode(bytes), base)) {
        if (!url.isValid() || url.isRelative()) {
            std::fprintf(stderr, "favicon_page: not an absolute address: %s\n", qPrintable(url.toString()));
            std::abort();
        }
    }
    return 0;
}
