// The settings document as a whole: whatever it reads, it writes, and what it writes reads
// back completely and is written again byte for byte (load, save, load is stable).
#include "platform/settings/SettingsDocument.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using marbletray::SettingsDocument;

[[noreturn]] void fault(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "settings_document: %s\n%s\n", what, text.left(2000).constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QVariantMap values;
    QString error;
    std::vector<SettingsDocument::LeftOut> leftOut;
    if (!SettingsDocument::deserialize(bytes, values, error, &leftOut)) {
        if (error.isEmpty()) {
            fault("refused without a reason", bytes);
        }
        return 0;
    }
    const QByteArray written = SettingsDocument::serialize(values);
    QVariantMap again;
    if (!SettingsDocument::deserialize(written, again, error, &leftOut)) {
        fault("cannot read what it wrote", written);
    }
    if (!leftOut.empty()) {
        fault("left out a value it wrote itself", written);
    }
    if (again.keys() != values.keys() || SettingsDocument::serialize(again) != written) {
        fault("wrote another document the second time", written);
    }
    return 0;
}
