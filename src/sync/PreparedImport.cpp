#include "sync/PreparedImport.h"

#include "model/LinkStore.h"
#include "platform/files/OutsideFile.h"
#include "sync/ExportCoding.h"
#include "sync/ImportValidation.h"

namespace marbletray {

namespace {

// Parses `data`; false (and `error`) when it is too large or no JSON within the nesting cap.
std::optional<nlohmann::ordered_json> parse(const QByteArray& data, QString& error)
{
    if (data.size() > ExportCoding::maxDocumentBytes) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(ExportCoding::maxDocumentBytes);
        return std::nullopt;
    }
    return LinkCoding::parseJson(data, &error);
}

// The links of the parsed `json` into `prepared`: validated, home paths resolved, bookmarks
// made.
void decode(const nlohmann::ordered_json& json, PreparedImport& prepared)
{
    std::vector<LinkItem> decoded;
    if (json.is_array()) {
        const auto& elements = json.get_ref<const nlohmann::ordered_json::array_t&>();
        decoded.reserve(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            try {
                decoded.push_back(LinkCoding::fromJson(elements[i], LinkCoding::DateStyle::Iso8601,
                                                       &prepared.report, LinkCoding::DateSource::Outside));
            } catch (const LinkCoding::DecodeError& e) {
                prepared.error = QStringLiteral("[%1]: %2").arg(i).arg(QString::fromUtf8(e.what()));
                return;
            }
        }
    } else {
        // An object that fails as a document says why it fails as one.
        prepared.document = ExportCoding::fromJson(json, &prepared.error, LinkCoding::DateSource::Outside,
                                                   &prepared.report);
        if (!prepared.document) {
            return;
        }
        decoded = std::move(prepared.document->links);
        prepared.document->links.clear();
    }
    // Every tree from outside passes the validator, a bare array too.
    std::vector<LinkItem> kept;
    kept.reserve(decoded.size());
    for (LinkItem& link : decoded) {
        if (ImportValidation::isValidLink(link, 0)) {
            kept.push_back(std::move(link));
        } else {
            ++prepared.skippedCount;
        }
    }
    prepared.links = LinkStore::recreateBookmarks(LinkStore::resolveHomePaths(kept));
}

} // namespace

PreparedImport PreparedImport::read(QByteArray data)
{
    PreparedImport prepared;
    prepared.data = std::move(data);
    if (const std::optional<nlohmann::ordered_json> json = parse(prepared.data, prepared.error)) {
        decode(*json, prepared);
    }
    return prepared;
}

PreparedImport PreparedImport::readFile(const QString& path)
{
    PreparedImport prepared;
    OutsideFile::Read read = OutsideFile::read(path, ExportCoding::maxDocumentBytes);
    if (!read.ok()) {
        prepared.fileError = read.error;
        return prepared;
    }
    prepared.data = std::move(read.data);
    // Bytes that are no JSON are refused as the file's fault, before any question.
    const std::optional<nlohmann::ordered_json> json = parse(prepared.data, prepared.fileError);
    if (!json) {
        prepared.data.clear();
        return prepared;
    }
    decode(*json, prepared);
    return prepared;
}

} // namespace marbletray
