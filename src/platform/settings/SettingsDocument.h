#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace marbletray {

/// The written form of the settings document: one JSON object, keys sorted, two-space
/// indentation. Booleans, integers, doubles, strings, arrays and dictionaries are written as
/// JSON; bytes as {"$data": "<Base64>"}; dates as {"$date": "<ISO 8601, UTC, milliseconds>"}.
class SettingsDocument final
{
public:
    /// Arrays and dictionaries nested deeper than this are not settings.
    static constexpr int maxDepth = 128;
    /// The one member of the object that writes bytes, and of the one that writes a date.
    static constexpr const char* dataKey = "$data";
    static constexpr const char* dateKey = "$date";

    /// Whether a date has a written form: a valid instant whose UTC year is 1 to 9999.
    static bool isWritableDate(const QDateTime& date);

    /// The document's text. Values without a written form are left out (logged at the top level).
    /// `expectedBytes`: about how long the text will be (the last one written, say), if known.
    static QByteArray serialize(const QVariantMap& values, qsizetype expectedBytes = 0);

    /// A value that could not be read, left out of the document.
    struct LeftOut
    {
        QString key; ///< the member's path: keys joined by '/'
        QString reason;
    };

    /// Reads the document's text per member: an unreadable value (of a top-level key, or of a
    /// member of a dictionary at any depth) is left out and named in `leftOut`; everything
    /// readable is kept. Fails, leaving `values` alone, only when the text is not a JSON
    /// object; `error` then says why.
    static bool deserialize(const QByteArray& bytes, QVariantMap& values, QString& error,
                            std::vector<LeftOut>* leftOut = nullptr);
};

} // namespace marbletray
