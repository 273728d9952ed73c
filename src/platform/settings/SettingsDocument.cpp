#include "platform/settings/SettingsDocument.h"

#include "platform/Log.h"
#include "platform/Utf8Text.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace marbletray {
namespace {

static const Log settingsDocumentLog("Defaults");

using Json = nlohmann::json; // sorted keys, so the file diffs stay stable

QString fromStd(const std::string& s)
{
    return Utf8Text::decode(s);
}

QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Whether a stored value has a written form; values come normalised from setValue, anything
// else is left out of the file.
bool writable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
        return true;
    case QMetaType::Double:
        return std::isfinite(value.toDouble());
    case QMetaType::QDateTime:
        return SettingsDocument::isWritableDate(value.toDateTime());
    default:
        return false;
    }
}

// Writes the document straight into one buffer, byte for byte as nlohmann's dump(2) of the same
// values: keys sorted by their UTF-8 bytes, the last of two keys with the same UTF-8 form
// winning. Building a JSON tree first would copy a multi-megabyte Base64 text twice on every save.
class DocumentWriter
{
public:
    QByteArray take()
    {
        m_out.raw('\n');
        return m_out.take();
    }

    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    // `logLeftOut` for the top level, where a left-out value is worth a log line.
    void object(const QVariantMap& map, int depth, bool logLeftOut)
    {
        std::map<std::string, const QVariant*> members;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (writable(it.value())) {
                members[it.key().toStdString()] = &it.value();
            } else if (logLeftOut) {
                settingsDocumentLog.error("Left out the value of %{public}s: not a settings value", it.key());
            }
        }
        if (members.empty()) {
            m_out.raw("{}");
            return;
        }
        m_out.raw('{');
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) {
                m_out.raw(',');
            }
            first = false;
            m_out.newline(depth + 1);
            m_out.string(key);
            m_out.raw(": ");
            value(*member, depth + 1);
        }
        m_out.newline(depth);
        m_out.raw('}');
    }

private:
    void value(const QVariant& v, int depth)
    {
        switch (v.typeId()) {
        case QMetaType::Bool:
            m_out.boolean(v.toBool());
            return;
        case QMetaType::Double:
            m_out.number(v.toDouble());
            return;
        case QMetaType::QString: {
            const QByteArray text = v.toString().toUtf8();
            m_out.string(std::string_view(text.constData(), static_cast<size_t>(text.size())));
            return;
        }
        case QMetaType::QByteArray:
            specialFormStart(SettingsDocument::dataKey, depth);
            m_out.base64String(v.toByteArray());
            specialFormEnd(depth);
            return;
        case QMetaType::QDateTime:
            specialFormStart(SettingsDocument::dateKey, depth);
            m_out.string(dateText(v.toDateTime()).toStdString());
            specialFormEnd(depth);
            return;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            array(v.toList(), depth);
            return;
        case QMetaType::QVariantMap:
            object(v.toMap(), depth, false);
            return;
        default: // the integer types
            m_out.number(static_cast<qint64>(v.toLongLong()));
            return;
        }
    }

    void array(const QVariantList& list, int depth)
    {
        bool first = true;
        for (const QVariant& item : list) {
            if (!writable(item)) {
                continue;
            }
            m_out.raw(first ? '[' : ',');
            first = false;
            m_out.newline(depth + 1);
            value(item, depth + 1);
        }
        if (first) {
            m_out.raw("[]");
            return;
        }
        m_out.newline(depth);
        m_out.raw(']');
    }

    // {"$data": …} or {"$date": …}
    void specialFormStart(const char* key, int depth)
    {
        m_out.raw('{');
        m_out.newline(depth + 1);
        m_out.raw('"');
        m_out.raw(key);
        m_out.raw("\": ");
    }

    void specialFormEnd(int depth)
    {
        m_out.newline(depth);
        m_out.raw('}');
    }

    JsonWriter m_out;
};

// Reads one value. A member of a dictionary that cannot be read is left out and noted in
// `leftOut` under its path; anything else unreadable fails the value as a whole.
bool fromJson(const Json& j, QVariant& out, QString& error, int depth, const QString& path,
              std::vector<SettingsDocument::LeftOut>& leftOut)
{
    if (depth > SettingsDocument::maxDepth) {
        error = QStringLiteral("values nested more than %1 levels deep").arg(SettingsDocument::maxDepth);
        return false;
    }
    switch (j.type()) {
    case Json::value_t::boolean:
        out = QVariant(j.get<bool>());
        return true;
    case Json::value_t::number_integer:
        out = QVariant(static_cast<qint64>(j.get<std::int64_t>()));
        return true;
    case Json::value_t::number_unsigned: {
        const std::uint64_t n = j.get<std::uint64_t>();
        // Past qint64 the number can only be kept as a double, as the parser does for larger ones.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            out = QVariant(static_cast<double>(n));
        } else {
            out = QVariant(static_cast<qint64>(n));
        }
        return true;
    }
    case Json::value_t::number_float:
        out = QVariant(j.get<double>());
        return true;
    case Json::value_t::string:
        out = QVariant(fromStd(j.get_ref<const std::string&>()));
        return true;
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(j.size()));
        for (const Json& item : j) {
            QVariant v;
            if (!fromJson(item, v, error, depth + 1, path, leftOut)) {
                return false;
            }
            list.append(std::move(v));
        }
        out = QVariant(std::move(list));
        return true;
    }
    case Json::value_t::object: {
        if (j.size() == 1) {
            const std::string& key = j.begin().key();
            const Json& member = j.begin().value();
            if (member.is_string() && key == SettingsDocument::dataKey) {
                const std::string& text = member.get_ref<const std::string&>();
                auto decoded = QByteArray::fromBase64Encoding(
                    QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) {
                    error = QStringLiteral("\"$data\" is not Base64");
                    return false;
                }
                out = QVariant(std::move(*decoded));
                return true;
            }
            if (member.is_string() && key == SettingsDocument::dateKey) {
                const QString text = fromStd(member.get_ref<const std::string&>());
                const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
                // A date without a zone would be read as local time: ambiguous, so refused.
                if (!date.isValid() || date.timeSpec() == Qt::LocalTime) {
                    error = QStringLiteral("\"$date\" is not an ISO 8601 date with a zone: %1").arg(text);
                    return false;
                }
                // A date the writer could not write back (its UTC year past 9999 or before 1).
                if (!SettingsDocument::isWritableDate(date)) {
                    error = QStringLiteral("\"$date\" lies outside the years 1 to 9999: %1").arg(text);
                    return false;
                }
                out = QVariant(date.toUTC());
                return true;
            }
        }
        QVariantMap map;
        for (const auto& [key, member] : j.items()) {
            const QString name = fromStd(key);
            const QString memberPath = path + QLatin1Char('/') + name;
            QVariant v;
            QString why;
            if (!fromJson(member, v, why, depth + 1, memberPath, leftOut)) {
                // One unreadable member must not cost the dictionary (a set of tombstones).
                leftOut.push_back({memberPath, why});
                continue;
            }
            map.insert(name, std::move(v));
        }
        // Without its unreadable members, what is left may have the form of bytes or a date
        // ({"$date": "<not a date>", "x": null}): written back, it would read as neither.
        if (map.size() == 1 && map.first().typeId() == QMetaType::QString &&
            (map.firstKey() == QLatin1String(SettingsDocument::dataKey) ||
             map.firstKey() == QLatin1String(SettingsDocument::dateKey))) {
            error = QStringLiteral("without its unreadable members, a dictionary would read as \"%1\"")
                        .arg(map.firstKey());
            return false;
        }
        out = QVariant(std::move(map));
        return true;
    }
    case Json::value_t::null:
        error = QStringLiteral("null inside an array or dictionary");
        return false;
    default:
        error = QStringLiteral("unexpected JSON value");
        return false;
    }
}

} // namespace

bool SettingsDocument::isWritableDate(const QDateTime& date)
{
    if (!date.isValid()) {
        return false;
    }
    // ISO 8601 text has four year digits; Qt writes nothing for other years.
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QByteArray SettingsDocument::serialize(const QVariantMap& values, qsizetype expectedBytes)
{
    DocumentWriter writer;
    writer.reserve(expectedBytes);
    writer.object(values, 0, true);
    return writer.take();
}

bool SettingsDocument::deserialize(const QByteArray& bytes, QVariantMap& values, QString& error,
                                   std::vector<LeftOut>* leftOut)
{
    Json doc;
    QString parseError;
    if (!JsonReader::read(bytes, doc, parseError)) {
        error = QStringLiteral("not JSON: %1").arg(parseError);
        return false;
    }
    if (!doc.is_object()) {
        error = QStringLiteral("not a JSON object");
        return false;
    }
    QVariantMap result;
    std::vector<LeftOut> unreadable;
    for (const auto& [key, member] : doc.items()) {
        // A member set to null counts as absent (a person may write null to unset a key).
        if (member.is_null()) {
            continue;
        }
        const QString name = fromStd(key);
        QVariant v;
        QString why;
        if (!fromJson(member, v, why, 1, name, unreadable)) {
            unreadable.push_back({name, why});
            continue;
        }
        result.insert(name, std::move(v));
    }
    values = std::move(result);
    if (leftOut) {
        *leftOut = std::move(unreadable);
    }
    return true;
}

} // namespace marbletray
