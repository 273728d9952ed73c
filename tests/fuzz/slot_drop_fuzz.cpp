// What a drop onto a brisk-launch slot reads from its data: any bytes in any of the formats
// give either nothing or a drop a slot can use (a slot index in range, an http(s) address
// within the cap, a desktop entry the applications know), in bounded time.
#include "launch/BriskLaunchDrop.h"
#include "launch/BriskLaunchManager.h"
#include "launch/WebSlotAddress.h"
#include "platform/desktop/DesktopApps.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace marbletray;

/// Knows one entry, by one file.
class OneApp final : public DesktopApps
{
public:
    std::optional<DesktopAppEntry> find(const QString& id) const override
    {
        if (id != QLatin1String("known.desktop"))
            return std::nullopt;
        return DesktopAppEntry{id, QStringLiteral("Known"), {}, QStringLiteral("/apps/known.desktop")};
    }
    std::optional<QString> idForFile(const QString& path) const override
    {
        if (path == QLatin1String("/apps/known.desktop"))
            return QStringLiteral("known.desktop");
        return std::nullopt;
    }
    std::vector<DesktopAppEntry> applications() const override { return {}; }
    void launch(const QString&, Launched) override {}
    void launchDefaultFor(const QString&, Launched) override {}
};

void fail(const char* what)
{
    std::fprintf(stderr, "slot_drop: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: which formats the parts go to; the parts are separated by 0x1F bytes.
    static const char* const formats[] = {"text/uri-list", "text/x-moz-url", "text/plain",
                                          BriskLaunchDrop::slotMimeType};
    const uint8_t mask = data[0];
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)).split('\x1f');
    QMimeData mime;
    qsizetype next = 0;
    for (int i = 0; i < 4; ++i) {
        if (mask & (1u << i))
            mime.setData(QString::fromLatin1(formats[i]), parts.value(next++));
    }
    static const OneApp apps;
    const std::optional<BriskLaunchDrop> drop = BriskLaunchDrop::parse(mime, apps);
    if (!drop)
        return 0;
    switch (drop->kind) {
    case BriskLaunchDrop::Kind::Move:
        if (drop->source < 0 || drop->source >= BriskLaunchManager::maxSlots)
            fail("slot index out of range");
        break;
    case BriskLaunchDrop::Kind::Web:
        if (!WebSlotAddress::isWebAddress(drop->address) || drop->address.size() > BriskLaunchDrop::maxBytes)
            fail("not a web address");
        break;
    case BriskLaunchDrop::Kind::App:
        if (drop->file.toLocalFile() != QLatin1String("/apps/known.desktop"))
            fail("an entry the applications do not know");
        break;
    }
    return 0;
}
