#pragma once

#include "model/LinkCoding.h"
#include "sync/ExportData.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace marbletray {

/// The JSON form of the export document and its blocks, on the link coders of
/// `LinkCoding` (`exportEncoder` for the file, `checksumEncoder` for checksums and the
/// content hash, `importDecoder` for every reader).
///
/// Writing leaves absent optional fields out (the one null is an empty slot) and sorts
/// members by the UTF-8 bytes of their keys. Reading is strict: a missing required key, a
/// value of the wrong type, a date that is not whole seconds in UTC ending in "Z", invalid
/// Base64 or an unknown link kind fails the whole document; unknown keys are ignored at
/// every level and null reads as absent.
namespace ExportCoding {

/// Documents from outside larger than this are refused before parsing.
inline constexpr qsizetype maxDocumentBytes = 64 * 1024 * 1024;

/// The document's bytes with a coder's settings. Never fails: invalid UTF-8 is replaced.
/// `compactPieces`, when given, are the links' encoding by `LinkCoding::checksumEncoder()`
/// (sorted keys, ISO dates, compact) in pieces (`LinkCoding::encodeLinkPieces`), written
/// joined or indented on several threads: the links are then not encoded again.
QByteArray encode(const ExportData& document, const LinkCoding::Coder& coder,
                  const std::vector<QByteArray>* compactPieces = nullptr);

/// Reads a document with `LinkCoding::importDecoder()`; none when it is not one (`error`
/// says why). Refuses more than `maxDocumentBytes` and nesting deeper than
/// `LinkCoding::maxJsonDepth`. `dates`: the sync file's dates are taken as written (`Own`),
/// those of other outside documents are clamped (`Outside`). Branches of `links` deeper
/// than `LinkItem::maxTreeDepth` are left out and listed in `report`.
std::optional<ExportData> decode(const QByteArray& bytes, QString* error = nullptr,
                                 LinkCoding::DateSource dates = LinkCoding::DateSource::Outside,
                                 LinkCoding::ReadReport* report = nullptr);

/// Reads a document from parsed JSON; none when it is not one (`error` says why).
std::optional<ExportData> fromJson(const nlohmann::ordered_json& value, QString* error = nullptr,
                                   LinkCoding::DateSource dates = LinkCoding::DateSource::Outside,
                                   LinkCoding::ReadReport* report = nullptr);

/// The settings of a document in the checksum encoding, one complete JSON text per value
/// with nothing between them: the weather, system-info, network, Wi-Fi, clipboard, calendar
/// and general blocks (without the global shortcut, which no machine takes from another),
/// the brisk-launch switch, the slots and the widget order; an absent value is written null.
/// Content hashes and the tie-break of equal settings dates use it.
QByteArray settingsEncoding(const ExportData& document);

/// The JSON value of each block, as the document holds it (ISO dates).
nlohmann::ordered_json toJson(const ExportWeatherSettings& block);
nlohmann::ordered_json toJson(const ExportSystemInfoSettings& block);
nlohmann::ordered_json toJson(const ExportNetworkSettings& block);
nlohmann::ordered_json toJson(const ExportWiFiSettings& block);
nlohmann::ordered_json toJson(const ExportClipboardSettings& block);
nlohmann::ordered_json toJson(const ExportCalendarSettings& block);
nlohmann::ordered_json toJson(const ExportGeneralSettings& block);
nlohmann::ordered_json slotsToJson(const std::vector<std::optional<BriskLaunchApp>>& slots);
nlohmann::ordered_json toJson(const std::map<QString, QDateTime>& tombstones);

} // namespace ExportCoding
} // namespace marbletray
