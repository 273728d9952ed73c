/*
 * Works out which single action a drop stands for, by trying one format after another and stopping
 * at the first that fits. A slot drag is settled first and never falls through to the rest;
 * desktop entries come last, so a drag offering both a link and an entry is taken as a link. The
 * helpers give none or an empty list on bad input, which sends parse on to the next format.
 * slotMimeData writes the data that the slot branch of parse reads back.
 */
#include "launch/BriskLaunchDrop.h"

#include "launch/BriskLaunchManager.h"
#include "launch/WebSlotAddress.h"
#include "platform/desktop/DesktopApps.h"

#include <QMimeData>
#include <QStringDecoder>

namespace marbletray {
namespace {

const QLatin1String uriListType("text/uri-list");
const QLatin1String mozUrlType("text/x-moz-url");
const QLatin1String plainTextType("text/plain");

/// The bytes of `format`, or none when absent or over the cap.
std::optional<QByteArray> capped(const QMimeData& data, const QString& format)
{
    if (!data.hasFormat(format))
        return std::nullopt;
    QByteArray bytes = data.data(format);
    // An oversized format counts as absent and is not cut short, since a cut address could still
    // look whole.
    if (bytes.size() > BriskLaunchDrop::maxBytes)
        return std::nullopt;
    return bytes;
}

/// Strict UTF-8; none on an invalid sequence.
std::optional<QString> utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs when its result is converted to QString, so the declared type matters: with
    // `auto`, hasError would be asked before anything was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

/// The URIs of a "text/uri-list": one per line, comments and blank lines left out.
QStringList uriLines(const QByteArray& bytes)
{
    QStringList lines;
    const std::optional<QString> text = utf8(bytes);
    if (!text)
        return lines;
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        const QString uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith(QLatin1Char('#')))
            lines << uri;
    }
    return lines;
}

/// Firefox writes "text/x-moz-url" as UTF-16 ("address\ntitle"); others as UTF-8.
std::optional<QString> mozUrlText(const QByteArray& bytes)
{
    // An ASCII character has a zero byte in UTF-16 ("h" is 68 00), while ordinary UTF-8 text holds
    // none, so a zero byte in an even number of bytes selects UTF-16.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return utf8(bytes);
}

std::optional<int> slotIndex(const QByteArray& bytes)
{
    // Our own drag writes one to three digits: anything else is not ours.
    if (bytes.isEmpty() || bytes.size() > 3)
        return std::nullopt;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // At most three digits get this far, so the value is 999 at most and cannot overflow; "004"
    // reads as 4.
    const int index = bytes.toInt();
    if (index >= BriskLaunchManager::maxSlots)
        return std::nullopt;
    return index;
}

BriskLaunchDrop webDrop(const QString& address)
{
    BriskLaunchDrop drop;
    drop.kind = BriskLaunchDrop::Kind::Web;
    drop.address = address;
    return drop;
}

} // namespace

std::optional<BriskLaunchDrop> BriskLaunchDrop::parse(const QMimeData& data, const DesktopApps& apps)
{
    const QString slotType = QLatin1String(slotMimeType);
    if (data.hasFormat(slotType)) {
        // A slot drag is only ever a slot drag, whatever else it carries.
        const std::optional<int> index = slotIndex(data.data(slotType));
        if (!index)
            return std::nullopt;
        BriskLaunchDrop drop;
        drop.source = *index;
        return drop;
    }

    // The list is kept because it is walked twice: for web addresses now, and for desktop entries
    // at the end.
    const std::optional<QByteArray> uriList = capped(data, uriListType);
    const QStringList uris = uriList ? uriLines(*uriList) : QStringList();
    for (const QString& uri : uris) {
        if (WebSlotAddress::isWebAddress(uri))
            return webDrop(uri);
    }
    if (const std::optional<QByteArray> moz = capped(data, mozUrlType)) {
        if (const std::optional<QString> text = mozUrlText(*moz)) {
            const QString first = text->section(QLatin1Char('\n'), 0, 0).trimmed();
            if (WebSlotAddress::isWebAddress(first))
                return webDrop(first);
        }
    }
    if (const std::optional<QByteArray> plain = capped(data, plainTextType)) {
        if (const std::optional<QString> text = utf8(*plain)) {
            // The whole trimmed text is put to the address test, not just its first line as above.
            const QString trimmed = text->trimmed();
            if (WebSlotAddress::isWebAddress(trimmed))
                return webDrop(trimmed);
        }
    }

    // A desktop entry dragged from a file manager, known to the application folders.
    for (const QString& uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.endsWith(QLatin1String(".desktop")))
            continue;
        // BriskLaunchManager::setApp makes the same two lookups. A file that fails either one is
        // skipped and the next URI is tried.
        const std::optional<QString> id = apps.idForFile(path);
        if (!id || !apps.find(*id))
            continue;
        BriskLaunchDrop drop;
        drop.kind = Kind::App;
        drop.file = QUrl::fromLocalFile(path);
        return drop;
    }
    return std::nullopt;
}

// The object has no parent, so it belongs to the caller until handed on, for instance to
// QDrag::setMimeData. Slot 4 is written as "4"; a negative index would be refused by slotIndex for
// its minus sign.
QMimeData* BriskLaunchDrop::slotMimeData(int index)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(slotMimeType), QByteArray::number(index));
    return data;
}

} // namespace marbletray
