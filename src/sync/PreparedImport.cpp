#include "sync/PreparedImport.h"

#include "model/LinkListReader.h"
#include "model/LocalLinks.h"
#include "platform/Log.h"
#include "platform/ParallelChunks.h"
#include "platform/Strings.h"
#include "platform/files/HomeDirectory.h"
#include "platform/files/NativePath.h"
#include "platform/files/OutsideFile.h"
#include "platform/look/Sentence.h"
#include "sync/ExportCoding.h"
#include "sync/ImportValidation.h"

#include <QFile>

namespace marbletray {

namespace {

const Log preparedImportLog("LinkStore");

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
// made unless they are left to the caller.
void decodeInto(const nlohmann::ordered_json& json, PreparedImport& prepared,
                PreparedImport::BookmarkWork bookmarks)
{
    std::vector<LinkItem> decoded;
    if (json.is_array()) {
        LinkListReader::Result read = LinkListReader::read(
            json.get_ref<const nlohmann::ordered_json::array_t&>(), LinkCoding::DateStyle::Iso8601,
            &prepared.report, LinkCoding::DateSource::Outside);
        if (!read.ok()) {
            prepared.error = QStringLiteral("[%1]: %2")
                                 .arg(QString::number(*read.failedIndex), QString::fromUtf8(read.failure));
            return;
        }
        decoded = std::move(read.links);
    } else {
        // An object that fails as a document says why it fails as one.
        prepared.document =
            ExportCoding::fromJson(json, &prepared.error, LinkCoding::DateSource::Outside, &prepared.report);
        if (!prepared.document) {
            return;
        }
        decoded = std::move(prepared.document->links);
        prepared.document->links.clear();
    }
    // Every tree from outside passes the validator, a bare array too. Each top-level link is
    // checked and made ready on its own, in place: a large tree by chunks on several threads.
    std::vector<char> valid(decoded.size(), 0);
    const QString home = realHomeDirectory();
    const std::vector<size_t> bounds =
        ParallelChunks::split(LocalLinks::linkCounts(decoded), LocalLinks::minChunkLinks);
    ParallelChunks::forEach(bounds.empty() ? 0 : bounds.size() - 1, [&](size_t chunk) {
        for (size_t i = bounds[chunk]; i < bounds[chunk + 1]; ++i) {
            if (ImportValidation::isValidLink(decoded[i], 0)) {
                valid[i] = 1;
                LocalLinks::resolveHomePaths(decoded[i], home);
                if (bookmarks == PreparedImport::BookmarkWork::Now) {
                    LocalLinks::makeBookmarks(decoded[i], true);
                }
            }
        }
    });
    prepared.links.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (valid[i]) {
            prepared.links.push_back(std::move(decoded[i]));
        } else {
            ++prepared.skippedCount;
        }
    }
}

} // namespace

PreparedImport PreparedImport::read(QByteArray data)
{
    PreparedImport prepared;
    prepared.data = std::move(data);
    if (const std::optional<nlohmann::ordered_json> json = parse(prepared.data, prepared.error)) {
        decodeInto(*json, prepared, BookmarkWork::Now);
    }
    return prepared;
}

PreparedImport PreparedImport::parseFile(const QString& path, std::optional<nlohmann::ordered_json>& parsed)
{
    return parseFile(QFile::encodeName(path), parsed);
}

PreparedImport PreparedImport::parseFile(const QByteArray& path,
                                         std::optional<nlohmann::ordered_json>& parsed)
{
    PreparedImport prepared;
    OutsideFile::Read read = OutsideFile::read(path, ExportCoding::maxDocumentBytes);
    if (!read.ok()) {
        prepared.fileError = read.error;
        return prepared;
    }
    prepared.data = std::move(read.data);
    // Bytes that are no JSON are refused as the file's fault, before any question. The read
    // kept them within the cap: what the parser refuses is a file cut short or damaged.
    parsed = LinkCoding::parseJson(prepared.data, &prepared.fileError);
    if (!parsed) {
        prepared.damaged = true;
        preparedImportLog.error("Export file %s is incomplete or damaged (%{public}lld bytes): %{public}s",
                                NativePath::display(NativePath::fileName(path)),
                                static_cast<long long>(prepared.data.size()), prepared.fileError);
        prepared.data.clear();
    }
    return prepared;
}

PreparedImport PreparedImport::readFile(const QString& path)
{
    std::optional<nlohmann::ordered_json> json;
    PreparedImport prepared = parseFile(path, json);
    if (json) {
        decodeInto(*json, prepared, BookmarkWork::Now);
    }
    return prepared;
}

PreparedImport PreparedImport::decode(const nlohmann::ordered_json& json, BookmarkWork bookmarks)
{
    PreparedImport decoded;
    decodeInto(json, decoded, bookmarks);
    return decoded;
}

void PreparedImport::takeDecoded()
{
    if (!pendingDecode.valid()) {
        return;
    }
    // A user answers later than the decode ends: this rarely waits.
    const std::unique_ptr<PreparedImport> decoded = pendingDecode.get();
    error = std::move(decoded->error);
    document = std::move(decoded->document);
    links = std::move(decoded->links);
    skippedCount = decoded->skippedCount;
    report = std::move(decoded->report);
    pendingLinks = std::move(decoded->pendingLinks);
}

std::vector<LinkItem>& PreparedImport::readyLinks()
{
    if (pendingLinks.valid()) {
        // A user answers later than the bookmarks are made: this rarely waits.
        links = pendingLinks.get();
    }
    return links;
}

QString PreparedImport::fileErrorMessage() const
{
    if (damaged) {
        return Strings::text(QStringLiteral("import.fileDamaged"));
    }
    return Sentence::text("error.import %@", fileError);
}

} // namespace marbletray
