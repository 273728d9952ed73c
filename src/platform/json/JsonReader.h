#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace marbletray {

/// Reads JSON text: the one reader behind the settings document and the link records.
///
/// It accepts exactly what nlohmann's own parser accepts (RFC 8259, strict UTF-8, an optional
/// byte order mark, no comments, nothing but whitespace or a NUL byte after the value, finite
/// numbers only) and builds the same value, duplicate keys included (the first place, the
/// last value). We read the text ourselves rather than through nlohmann's parser because a
/// saved link tree is megabytes of Base64 inside one string: nlohmann's lexer takes such a
/// string byte by byte through its input adapter, while this reader checks its bytes in one
/// pass and copies them at once, and it can refuse deep nesting while it reads. Reading costs
/// n log n at worst whatever the keys: keys made to collide in its index of a large object
/// turn that object's index into a balanced tree.
class JsonReader final
{
public:
    /// No limit on nesting.
    static constexpr int unlimitedDepth = 0;
    /// An array whose text is at least this long is read in pieces on several threads (a
    /// links list of thousands of records, the members of a large group in it).
    static constexpr qsizetype parallelArrayBytes = 256 * 1024;
    /// Every array read on the calling thread alone.
    static constexpr qsizetype oneThread = -1;

    /// Reads `text` into `out` (`nlohmann::json` or `nlohmann::ordered_json`). Arrays and
    /// objects nested deeper than `maxDepth` are refused unless it is `unlimitedDepth`. On
    /// failure `error` says where and why, and `out` is left unspecified. Arrays of
    /// `parallelFrom` bytes of text or more, within the first few levels, are read in pieces on the
    /// background pool and the calling thread; the value and the error are those of one pass.
    template <typename JsonValue>
    static bool read(QByteArrayView text, JsonValue& out, QString& error, int maxDepth = unlimitedDepth,
                     qsizetype parallelFrom = parallelArrayBytes);
};

} // namespace marbletray
