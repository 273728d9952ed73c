/*
 * Keeps the settings as a map in memory and mirrors it in one JSON file. A change is brought to a
 * small set of stored types, compared with the present value, and starts a delayed write; `flush`
 * then writes the whole map and replaces the file in one step. Construction loads the file through
 * the JSON reader at the end, and an unreadable file is renamed out of the way. When that cannot
 * be done, writing is blocked and settings live in memory. Bytes and dates, which JSON lacks, are
 * written as objects with the single member "$data" or "$date".
 */
#include "platform/Defaults.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace marbletray {
namespace {

static const Log log("Defaults");

using Json = nlohmann::json; // sorted keys, so the file diffs stay stable

// Far deeper than any setting needs; keeps the recursive conversions bounded.
constexpr int kMaxDepth = 128;

// These names are part of the file format: under another name, bytes and dates in existing files
// would read back as plain dictionaries.
const char* const kDataKey = "$data";
const char* const kDateKey = "$date";

std::unique_ptr<Defaults>& sharedInstance()
{
    static std::unique_ptr<Defaults> instance;
    return instance;
}

std::string toStd(const QString& s)
{
    return s.toStdString();
}

// The size is passed explicitly, so a NUL character inside the text does not cut it short.
QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// UTC output carries its zone, which `fromJson` insists on when it reads the date back.
QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Brings a value to its stored form (qint64, double, UTC date, QVariantList, QVariantMap…).
// Returns an invalid QVariant and a reason when the value cannot be stored.
QVariant normalized(const QVariant& value, QString& why, int depth)
{
    if (depth > kMaxDepth) {
        why = QStringLiteral("nested too deeply");
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // Every accepted integer type ends as qint64, so `intValue` has a single type to test for.
        return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QVariant(static_cast<qint64>(value.toULongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // 9223372036854775808 is one past the largest qint64; the cast would turn it into a
        // negative number.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            why = QStringLiteral("integer out of range");
            return {};
        }
        return QVariant(static_cast<qint64>(n));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no way to write infinity or NaN.
        if (!std::isfinite(d)) {
            why = QStringLiteral("number is not finite");
            return {};
        }
        return QVariant(d);
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            why = QStringLiteral("invalid date");
            return {};
        }
        return QVariant(date.toUTC());
    }
    case QMetaType::QStringList: {
        QVariantList list;
        const QStringList strings = value.toStringList();
        list.reserve(strings.size());
        for (const QString& s : strings) {
            list.append(QVariant(s));
        }
        // A string list becomes a general list, the form that `arrayValue` accepts and that a
        // reload gives.
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        list.reserve(source.size());
        for (const QVariant& item : source) {
            QVariant n = normalized(item, why, depth + 1);
            // One item that cannot be stored refuses the whole list; the nested call has already
            // filled in `why`.
            if (!n.isValid()) {
                return {};
            }
            list.append(std::move(n));
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // toMap also converts a hash, so both kinds are stored as a map sorted by key.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            QVariant n = normalized(it.value(), why, depth + 1);
            if (!n.isValid()) {
                return {};
            }
            map.insert(it.key(), std::move(n));
        }
        // Such a dictionary would read back as bytes or a date.
        if (map.size() == 1 && map.first().typeId() == QMetaType::QString &&
            (map.firstKey() == QLatin1String(kDataKey) || map.firstKey() == QLatin1String(kDateKey))) {
            // {"$date": "x"} is refused, while {"$date": 5} passes: the reader gives the name its
            // special meaning only when the member is a string.
            why = QStringLiteral("a dictionary whose only member is a string named \"%1\" is reserved")
                      .arg(map.firstKey());
            return {};
        }
        return QVariant(map);
    }
    default:
        why = QStringLiteral("unsupported type %1").arg(QString::fromLatin1(value.metaType().name()));
        return {};
    }
}

// Equality of stored forms: same type and same value (QVariant's own == would call 1 and 1.0 equal).
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId()) {
        return false;
    }
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size()) {
            return false;
        }
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i))) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size()) {
            return false;
        }
        // Both maps are sorted by key and equally long, so walking them side by side compares
        // matching members.
        for (auto ia = ma.cbegin(), ib = mb.cbegin(); ia != ma.cend(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::QDateTime:
        return a.toDateTime() == b.toDateTime(); // compares instants
    default:
        return a == b;
    }
}

// Whether a stored value has a written form; values come normalised from setValue, anything
// else is left out of the file.
bool writable(const QVariant& value)
{
    // The list is wider than what setValue stores: Int, UInt or QStringList can occur in a map
    // handed straight to `serialize`. A container passes whatever it holds, since its members are
    // tested one by one when written.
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
        return value.toDateTime().isValid();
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
    // Adds the final newline and moves the buffer out, so a writer serves for one document.
    QByteArray take()
    {
        m_out.append('\n');
        return std::move(m_out);
    }

    // `logLeftOut` for the top level, where a left-out value is worth a log line.
    void object(const QVariantMap& map, int depth, bool logLeftOut)
    {
        // QVariantMap orders keys by UTF-16 units, this map by UTF-8 bytes. The two differ past
        // U+FFFF: U+10000 starts with D800 in UTF-16 and sorts before U+FFFD, but its UTF-8 starts
        // with F0 and sorts after EF. The pointers refer into `map`, which does not change
        // meanwhile.
        std::map<std::string, const QVariant*> members;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (writable(it.value())) {
                members[toStd(it.key())] = &it.value();
            } else if (logLeftOut) {
                log.error("Left out the value of %{public}s: not a settings value", it.key());
            }
        }
        // Tested after the filtering, so an object whose members were all left out is also written
        // as "{}".
        if (members.empty()) {
            m_out.append("{}");
            return;
        }
        m_out.append('{');
        bool first = true;
        for (const auto& [key, member] : members) {
            // The separator goes before each member, which avoids a comma after the last one.
            m_out.append(first ? "\n" : ",\n");
            first = false;
            indent(depth + 1);
            string(key.data(), key.size());
            m_out.append(": ");
            value(*member, depth + 1);
        }
        m_out.append('\n');
        indent(depth);
        m_out.append('}');
    }

private:
    void value(const QVariant& v, int depth)
    {
        switch (v.typeId()) {
        case QMetaType::Bool:
            m_out.append(v.toBool() ? "true" : "false");
            return;
        case QMetaType::Double: {
            // `writable` has let through only finite numbers, as the formatter requires. The text
            // is not NUL-terminated; its length comes from the returned end pointer.
            char buffer[64];
            // nlohmann's own number formatting: shortest round trip, "1.0" for integral values.
            const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v.toDouble());
            m_out.append(buffer, end - buffer);
            return;
        }
        case QMetaType::QString: {
            const QByteArray text = v.toString().toUtf8();
            string(text.constData(), static_cast<size_t>(text.size()));
            return;
        }
        case QMetaType::QByteArray:
            specialFormStart(kDataKey, depth);
            base64(v.toByteArray());
            specialFormEnd(depth);
            return;
        case QMetaType::QDateTime:
            specialFormStart(kDateKey, depth);
            m_out.append(dateText(v.toDateTime()).toLatin1());
            specialFormEnd(depth);
            return;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            array(v.toList(), depth);
            return;
        case QMetaType::QVariantMap:
            object(v.toMap(), depth, false);
            return;
        // Correct only because callers test `writable` first: the types it admits that have no
        // case above are integers.
        default: // the integer types
            m_out.append(QByteArray::number(v.toLongLong()));
            return;
        }
    }

    // The opening bracket is held back until an element can be written, so a list without one
    // becomes "[]". Left-out elements close up: a list of 1, an invalid value and 3 is written as
    // 1 and 3.
    void array(const QVariantList& list, int depth)
    {
        bool first = true;
        for (const QVariant& item : list) {
            if (!writable(item)) {
                continue;
            }
            m_out.append(first ? "[\n" : ",\n");
            first = false;
            indent(depth + 1);
            value(item, depth + 1);
        }
        if (first) {
            m_out.append("[]");
            return;
        }
        m_out.append('\n');
        indent(depth);
        m_out.append(']');
    }

    // {"$data": "…"} or {"$date": "…"}, whose text needs no escaping.
    void specialFormStart(const char* key, int depth)
    {
        // Lays the object out as `object` would lay out one with a single member, so the file
        // looks the same either way.
        m_out.append("{\n");
        indent(depth + 1);
        m_out.append('"').append(key).append("\": \"");
    }

    void specialFormEnd(int depth)
    {
        m_out.append("\"\n");
        indent(depth);
        m_out.append('}');
    }

    // Standard Base64 with padding, as QByteArray::toBase64 writes it, encoded in place: a
    // saved link tree would otherwise be encoded to a temporary of megabytes and copied.
    void base64(const QByteArray& data)
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        const qsizetype size = data.size();
        const qsizetype start = m_out.size();
        // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 =
        // 8.
        m_out.resize(start + (size + 2) / 3 * 4);
        // The pointer is taken after the resize, which may move the buffer.
        char* o = m_out.data() + start;
        qsizetype i = 0;
        for (; i + 3 <= size; i += 3) {
            // Three bytes form 24 bits, cut into four indexes of 6 bits. Bytes 4D 61 6E give
            // 0x4D616E, the indexes 19, 22, 5 and 46, and so "TWFu".
            const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
            *o++ = alphabet[group >> 18];
            *o++ = alphabet[(group >> 12) & 0x3F];
            *o++ = alphabet[(group >> 6) & 0x3F];
            *o++ = alphabet[group & 0x3F];
        }
        if (i < size) {
            // One or two bytes remain. The single byte 4D gives the indexes 19 and 16 and becomes
            // "TQ=="; with two bytes the third character carries data and one "=" follows.
            const bool two = i + 1 < size;
            const quint32 group = quint32(in[i]) << 16 | (two ? quint32(in[i + 1]) << 8 : 0);
            *o++ = alphabet[group >> 18];
            *o++ = alphabet[(group >> 12) & 0x3F];
            *o++ = two ? alphabet[(group >> 6) & 0x3F] : '=';
            *o++ = '=';
        }
    }

    // A JSON string of UTF-8 text, escaped as nlohmann writes it.
    void string(const char* text, size_t size)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_out.append('"');
        size_t run = 0; // start of the bytes not yet copied
        for (size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Bytes from 0x80 up are parts of UTF-8 sequences and are copied unchanged, like
            // ordinary ASCII.
            if (c >= 0x20 && c != '"' && c != '\\') {
                continue;
            }
            m_out.append(text + run, static_cast<qsizetype>(i - run));
            // The next run starts after this byte, which is written in escaped form below.
            run = i + 1;
            switch (c) {
            case '"':
                m_out.append("\\\"");
                break;
            case '\\':
                m_out.append("\\\\");
                break;
            case '\b':
                m_out.append("\\b");
                break;
            case '\f':
                m_out.append("\\f");
                break;
            case '\n':
                m_out.append("\\n");
                break;
            case '\r':
                m_out.append("\\r");
                break;
            case '\t':
                m_out.append("\\t");
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                m_out.append(escaped, sizeof escaped);
                break;
            }
            }
        }
        // Copies what follows the last escaped byte, or the whole text when nothing needed
        // escaping.
        m_out.append(text + run, static_cast<qsizetype>(size - run));
        m_out.append('"');
    }

    void indent(int depth) { m_out.append(2 * depth, ' '); }

    QByteArray m_out;
};

// Turns parsed JSON back into the stored types that `normalized` produces, so a later `sameValue`
// compares like with like. `out` is assigned only on success; on failure `error` holds the reason
// and the caller gives up the whole document.
bool fromJson(const Json& j, QVariant& out, QString& error, int depth)
{
    if (depth > kMaxDepth) {
        error = QStringLiteral("values nested more than %1 levels deep").arg(kMaxDepth);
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
            if (!fromJson(item, v, error, depth + 1)) {
                return false;
            }
            list.append(std::move(v));
        }
        out = QVariant(std::move(list));
        return true;
    }
    case Json::value_t::object: {
        // Only an object with exactly one member can be a special form; with a second member
        // "$data" is an ordinary key.
        if (j.size() == 1) {
            const std::string& key = j.begin().key();
            const Json& member = j.begin().value();
            if (member.is_string() && key == kDataKey) {
                const std::string& text = member.get_ref<const std::string&>();
                // fromRawData does not copy the text; `text` refers into `j` and outlives the
                // decoding. Bad characters abort it, since skipping them would silently yield
                // other bytes.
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
            if (member.is_string() && key == kDateKey) {
                const QString text = fromStd(member.get_ref<const std::string&>());
                const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
                // A date without a zone would be read as local time: ambiguous, so refused.
                if (!date.isValid() || date.timeSpec() == Qt::LocalTime) {
                    error = QStringLiteral("\"$date\" is not an ISO 8601 date with a zone: %1").arg(text);
                    return false;
                }
                out = QVariant(date.toUTC());
                return true;
            }
        }
        QVariantMap map;
        for (const auto& [key, member] : j.items()) {
            QVariant v;
            if (!fromJson(member, v, error, depth + 1)) {
                return false;
            }
            map.insert(fromStd(key), std::move(v));
        }
        out = QVariant(std::move(map));
        return true;
    }
    case Json::value_t::null:
        // The stored types have no counterpart for null. `deserialize` drops null members at the
        // top level before they get here.
        error = QStringLiteral("null inside an array or dictionary");
        return false;
    default:
        error = QStringLiteral("unexpected JSON value");
        return false;
    }
}

} // namespace

// The shared object is made, and the file read, at the first call. The flush at quit is connected
// only if an application object exists by then. The shared object is also the connection's
// context, so the captured pointer is not used once the object is gone.
Defaults& Defaults::instance()
{
    auto& shared = sharedInstance();
    if (!shared) {
        shared = std::make_unique<Defaults>(defaultFilePath());
        if (auto* app = QCoreApplication::instance()) {
            connect(app, &QCoreApplication::aboutToQuit, shared.get(), [d = shared.get()] { d->flush(); });
        }
    }
    return *shared;
}

// The next `instance` call builds a new object that reads the file again; references obtained
// earlier are no longer valid.
void Defaults::resetForTesting()
{
    // The destructor flushes.
    sharedInstance().reset();
}

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { flush(); });
    // Loaded values are in place when the constructor returns, and no valueChanged is emitted for
    // them.
    load();
}

// Saves a change whose write delay has not yet run out.
Defaults::~Defaults()
{
    flush();
}

// XDG_CONFIG_HOME set to "/cfg" gives "/cfg/marbletray/defaults.json"; set to "cfg", it is ignored
// and the home folder's .config is used.
QString Defaults::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore an empty or relative value.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/marbletray/defaults.json"));
}

bool Defaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QStringList Defaults::keys() const
{
    return m_values.keys();
}

// A missing key gives an invalid QVariant.
QVariant Defaults::value(const QString& key) const
{
    return m_values.value(key);
}

// The typed readers do not convert: a missing key and a value of another type both give nullopt. A
// stored 1 or "true" is therefore not a bool.
std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> Defaults::intValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    // `normalized` and `fromJson` both turn integers into this type, so no narrower one needs
    // testing.
    if (v.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return v.toLongLong();
}

// The one reader that accepts a second type, so that a 2 written by hand serves where 2.0 is
// meant. Integers beyond 2^53 may be rounded.
std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() == QMetaType::Double) {
        return v.toDouble();
    }
    if (v.typeId() == QMetaType::LongLong) {
        return static_cast<double>(v.toLongLong());
    }
    return std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

std::optional<QDateTime> Defaults::dateValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QDateTime) {
        return std::nullopt;
    }
    return v.toDateTime();
}

std::optional<QVariantList> Defaults::arrayValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    return v.toList();
}

std::optional<QVariantMap> Defaults::dictValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return v.toMap();
}

// Stores the normalised form, schedules the write and then notifies. A refused value leaves the
// earlier one in place, and an equal value causes neither a write nor a signal.
void Defaults::setValue(const QString& key, const QVariant& value)
{
    // Storing an invalid QVariant is the same as removing the key.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QString why;
    QVariant stored = normalized(value, why, 0);
    if (!stored.isValid()) {
        log.error("Refused to store the value of %{public}s: %{public}s", key, why);
        return;
    }
    const auto existing = m_values.constFind(key);
    if (existing != m_values.cend() && sameValue(existing.value(), stored)) {
        return;
    }
    m_values.insert(key, std::move(stored));
    m_dirty = true;
    scheduleWrite();
    // Emitted last, so a slot reads the new value and may itself call `flush`.
    Q_EMIT valueChanged(key);
}

void Defaults::remove(const QString& key)
{
    // Removing a key that is not there changes nothing, so nothing is written or announced.
    if (m_values.remove(key) == 0) {
        return;
    }
    m_dirty = true;
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void Defaults::scheduleWrite()
{
    // A running timer is not restarted. A burst of changes is saved one delay after its first
    // change, and steady changes cannot put the write off without end.
    if (m_writesBlocked || m_writeTimer.isActive()) {
        return;
    }
    m_writeTimer.start(Timings::current().defaultsWriteDelayMs);
}

// Returns true when the file is up to date, including when there was nothing to write. On each
// failure `m_dirty` stays set, so a later call tries again.
bool Defaults::flush()
{
    // A direct call replaces the pending timed write.
    m_writeTimer.stop();
    if (!m_dirty) {
        return true;
    }
    if (m_writesBlocked) {
        // Each later flush fails in the same way, so the error is logged once per object.
        if (!m_blockReported) {
            m_blockReported = true;
            log.error("Settings changes kept in memory only: %{public}s could not be set aside", m_filePath);
        }
        return false;
    }

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        log.error("Could not create the folder %{public}s for the settings", folder);
        return false;
    }

    const QByteArray text = serialize(m_values);
    // The text goes to a temporary file that replaces the target at commit, so a failure before
    // then leaves the old settings as they were.
    QSaveFile file(m_filePath);
    // A direct write could leave a half-written settings file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        log.error("Could not open %{public}s for writing: %{public}s", m_filePath, file.errorString());
        return false;
    }
    // Done before any text is written, so the settings are at no time in a file that other users
    // may read.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        log.error("Could not restrict the permissions of %{public}s: %{public}s", m_filePath,
                  file.errorString());
        file.cancelWriting();
        return false;
    }
    if (file.write(text) != text.size()) {
        log.error("Could not write %{public}s: %{public}s", m_filePath, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        log.error("Could not save %{public}s: %{public}s", m_filePath, file.errorString());
        return false;
    }
    // Cleared only after the commit; earlier, a failed save would make the next flush believe that
    // nothing is left to do.
    m_dirty = false;
    return true;
}

void Defaults::load()
{
    const QFileInfo info(m_filePath);
    // A missing file is the normal first start. A dangling link also does not "exist" but is a
    // link, so it goes on to the next test and blocks writing.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (!info.isFile()) {
        // Not something we can read or set aside safely (a folder, a dangling link…).
        m_writesBlocked = true;
        log.error("The settings path %{public}s is not a readable file; settings are kept in memory only",
                  m_filePath);
        return;
    }

    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        setAsideUnreadable(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll may return part of the file on an error, so the error state decides and not the
    // size.
    if (file.error() != QFileDevice::NoError) {
        // The text is taken before close, which may clear the error.
        const QString reason = file.errorString();
        file.close();
        setAsideUnreadable(reason);
        return;
    }
    file.close();

    QVariantMap values;
    QString error;
    // Parsed into a local map, so `m_values` stays empty unless the whole file was understood.
    if (!deserialize(bytes, values, error)) {
        setAsideUnreadable(error);
        return;
    }
    m_values = std::move(values);
}

// Moves the unreadable file to a free name, so that the next save cannot overwrite it. After a
// successful rename the path is free and writing goes on from empty settings; after a failure
// writing is blocked.
void Defaults::setAsideUnreadable(const QString& reason)
{
    // Taken from the replaceable clock, so a test can fix the name.
    const QString stamp = now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_filePath + QStringLiteral(".unreadable-") + stamp;
    // QFile::rename never replaces an existing file; a second unreadable file in the same
    // second gets a number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // The first try has no number; the second ends in "-2" and the last in "-100".
        const QString target = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (QFileInfo::exists(target)) {
            continue;
        }
        QFile file(m_filePath);
        if (file.rename(target)) {
            log.error("The settings file %{public}s is unreadable (%{public}s); kept as %{public}s, "
                      "starting with default settings",
                      m_filePath, reason, target);
            return;
        }
        // A failed rename is not tried under further names; the loop is there for names already
        // taken.
        m_writesBlocked = true;
        log.error("The settings file %{public}s is unreadable (%{public}s) and could not be set aside: "
                  "%{public}s; settings are kept in memory only",
                  m_filePath, reason, file.errorString());
        return;
    }
    m_writesBlocked = true;
    log.error("The settings file %{public}s is unreadable (%{public}s) and no free name was found to set "
              "it aside; settings are kept in memory only",
              m_filePath, reason);
}

// The top level logs values that have no written form; nested ones are left out silently.
QByteArray Defaults::serialize(const QVariantMap& values)
{
    DocumentWriter writer;
    writer.object(values, 0, true);
    return writer.take();
}

// One bad member refuses the whole document and leaves `values` untouched. Reading the rest alone
// would lose that member at the next save.
bool Defaults::deserialize(const QByteArray& bytes, QVariantMap& values, QString& error)
{
    Json doc;
    QString parseError;
    if (!parseJsonText(bytes, doc, parseError)) {
        error = QStringLiteral("not JSON: %1").arg(parseError);
        return false;
    }
    if (!doc.is_object()) {
        error = QStringLiteral("not a JSON object");
        return false;
    }
    QVariantMap result;
    for (const auto& [key, member] : doc.items()) {
        // A member set to null counts as absent (a person may write null to unset a key).
        if (member.is_null()) {
            continue;
        }
        QVariant v;
        QString why;
        if (!fromJson(member, v, why, 1)) {
            // The key goes in front of the reason, so the log shows which setting is at fault.
            error = QStringLiteral("%1: %2").arg(fromStd(key), why);
            return false;
        }
        result.insert(fromStd(key), std::move(v));
    }
    values = std::move(result);
    return true;
}

// ---- Reading JSON text ----------------------------------------------------------------------

namespace {

// The grammar and checks of nlohmann's lexer and parser (RFC 8259, strict UTF-8, an optional
// byte order mark, no comments, nothing after the value, finite numbers only), written so
// that the bytes of a string are checked in one pass and copied at once.
template <typename JsonValue> class JsonReader
{
public:
    // Keeps pointers into `text`, which must outlive the reader. Unsigned bytes make the
    // comparisons with 0x80 and above work.
    explicit JsonReader(QByteArrayView text)
        : m_begin(reinterpret_cast<const unsigned char*>(text.data()))
        , m_p(m_begin)
        , m_end(m_begin + text.size())
    {}

    bool read(JsonValue& root, QString& error)
    {
        const bool ok = readDocument(root);
        if (!ok) {
            // The position is worked out only on failure, as it takes a second pass over the text.
            error = errorText();
        }
        return ok;
    }

private:
    bool readDocument(JsonValue& root)
    {
        // No JSON value starts with 0xEF, so this byte must begin a complete byte order mark.
        if (m_p != m_end && *m_p == 0xEF) {
            if (m_end - m_p < 3 || m_p[1] != 0xBB || m_p[2] != 0xBF) {
                return fail("invalid byte order mark");
            }
            m_p += 3;
        }
        // Open containers, innermost last; a value goes to `target`. Elements of a container
        // never move while one of its children is being filled.
        std::vector<JsonValue*> open;
        // Nesting is tracked in `open` instead of by recursion, so deep input does not use up the
        // call stack. For {"a":[1,2]} the object is opened and "a" gives the slot for the array;
        // the array is opened and 1 read; the comma makes the slot for 2; "]" and "}" each take
        // one entry off, and with `open` empty the text must end.
        JsonValue* target = &root;
        for (;;) {
            bool opened = false;
            if (!readValue(*target, opened)) {
                return false;
            }
            if (opened) {
                // A container that is not empty: read its first member or element.
                open.push_back(target);
                // `target` now points to the new slot, while the container itself waits in `open`.
                if (!nextSlot(*target, target)) {
                    return false;
                }
                continue;
            }
            // A value is complete: close the containers it completes, then find the next slot.
            for (;;) {
                skipWhitespace();
                if (open.empty()) {
                    // nlohmann's lexer takes a NUL byte for the end of the input.
                    return m_p == m_end || *m_p == '\0' || fail("unexpected text after the value");
                }
                JsonValue& container = *open.back();
                const char close = container.is_object() ? '}' : ']';
                if (m_p != m_end && *m_p == ',') {
                    ++m_p;
                    // After a comma another member is required. In [1,] the new slot meets "]" in
                    // `readValue`, which is not a value; in an object `nextSlot` misses the key's
                    // quote.
                    if (!nextSlot(container, target)) {
                        return false;
                    }
                    break;
                }
                if (m_p != m_end && *m_p == close) {
                    ++m_p;
                    open.pop_back();
                    // The closed container is itself a finished value in the one around it, so the
                    // same tests run again.
                    continue;
                }
                return fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

    // Reads one value into `out`. A container that is not empty is only opened (`opened`),
    // for the caller to fill.
    bool readValue(JsonValue& out, bool& opened)
    {
        skipWhitespace();
        if (m_p == m_end) {
            return fail("unexpected end of input; expected a value");
        }
        switch (*m_p) {
        case '{':
            ++m_p;
            out = JsonValue::object();
            // When the bracket follows at once it is consumed here, and the caller treats the
            // empty container as a finished value.
            opened = !closesAtOnce('}');
            return true;
        case '[':
            ++m_p;
            out = JsonValue::array();
            opened = !closesAtOnce(']');
            return true;
        case '"': {
            std::string text;
            if (!readString(text)) {
                return false;
            }
            out = std::move(text);
            return true;
        }
        case 't':
            return readLiteral("true", out, true);
        case 'f':
            return readLiteral("false", out, false);
        case 'n':
            return readLiteral("null", out, nullptr);
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
                return readNumber(out);
            }
            return fail("unexpected character; expected a value");
        }
    }

    // An empty container: its closing bracket right after the opening one.
    bool closesAtOnce(char close)
    {
        skipWhitespace();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        return false;
    }

    // Makes room for the next element of an array, or reads the next key of an object, and
    // points `target` at the value to read.
    bool nextSlot(JsonValue& container, JsonValue*& target)
    {
        if (container.is_array()) {
            // A null element is added first so that it has an address to fill. Growing the array
            // may move its earlier elements, but these are complete, and `open` points to
            // enclosing containers only.
            container.push_back(JsonValue());
            target = &container.back();
            return true;
        }
        skipWhitespace();
        if (m_p == m_end || *m_p != '"') {
            return fail("expected a key string");
        }
        std::string key;
        if (!readString(key)) {
            return false;
        }
        skipWhitespace();
        if (m_p == m_end || *m_p != ':') {
            return fail("expected ':' after a key");
        }
        ++m_p;
        // A repeated key keeps its first place and takes the last value, as nlohmann's parser does.
        target = &container[std::move(key)];
        return true;
    }

    void skipWhitespace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }

    template <typename T> bool readLiteral(std::string_view word, JsonValue& out, T value)
    {
        // The length is tested first, so the comparison does not read past the end. In "truex" the
        // word matches and the caller then refuses the "x".
        if (static_cast<size_t>(m_end - m_p) < word.size() ||
            std::string_view(reinterpret_cast<const char*>(m_p), word.size()) != word) {
            return fail("invalid literal");
        }
        m_p += word.size();
        out = value;
        return true;
    }

    bool isDigit() const { return m_p != m_end && *m_p >= '0' && *m_p <= '9'; }

    // Checks the grammar first and converts afterwards, because from_chars alone would take forms
    // that JSON forbids, such as "1.". For "01" the token ends after the 0, and the caller finds
    // the 1 where a separator or the end should be.
    bool readNumber(JsonValue& out)
    {
        const char* const start = reinterpret_cast<const char*>(m_p);
        const bool negative = *m_p == '-';
        if (negative) {
            ++m_p;
        }
        if (!isDigit()) {
            return fail("invalid number");
        }
        // A leading zero stands alone; what follows it is the next token.
        if (*m_p++ != '0') {
            while (isDigit()) {
                ++m_p;
            }
        }
        bool integral = true;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (!isDigit()) {
                return fail("invalid number; expected a digit after '.'");
            }
            while (isDigit()) {
                ++m_p;
            }
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) {
                ++m_p;
            }
            if (!isDigit()) {
                return fail("invalid number; expected a digit in the exponent");
            }
            while (isDigit()) {
                ++m_p;
            }
        }
        const char* const end = reinterpret_cast<const char*>(m_p);
        // Integers that fit 64 bits stay integers (unsigned when not negative); others are doubles.
        if (integral && negative) {
            std::int64_t n = 0;
            // -9223372036854775808 still fits and stays an integer; -9223372036854775809 does not
            // and is read as a double below.
            if (std::from_chars(start, end, n).ec == std::errc()) {
                out = n;
                return true;
            }
        } else if (integral) {
            std::uint64_t n = 0;
            // 18446744073709551615 is the largest integer kept here; one more falls through to
            // double.
            if (std::from_chars(start, end, n).ec == std::errc()) {
                out = n;
                return true;
            }
        }
        double d = 0;
        // from_chars reports too large and too small alike and leaves `d` unchanged, so strtod has
        // to tell them apart: 1e999 becomes infinity and is refused, 1e-999 becomes 0 and is
        // accepted.
        if (std::from_chars(start, end, d).ec == std::errc::result_out_of_range) {
            d = strtodInCLocale(start, end);
        }
        if (!std::isfinite(d)) {
            return fail("number overflow");
        }
        out = d;
        return true;
    }

    // What strtod answers out of range (infinity or a value near zero), as nlohmann reads it.
    static double strtodInCLocale(const char* start, const char* end)
    {
        // strtod needs a terminated string, and the input does not end with the number.
        std::string token(start, end);
        // strtod follows the locale's decimal point.
        const char point = *std::localeconv()->decimal_point;
        std::replace(token.begin(), token.end(), '.', point);
        return std::strtod(token.c_str(), nullptr);
    }

    // Reads a string at its opening quote. Bytes that need no attention are copied in runs.
    bool readString(std::string& out)
    {
        ++m_p;
        const unsigned char* run = m_p;
        for (;;) {
            // Plain ASCII is the common case and is passed over without copying; the bytes are
            // appended together when the run ends.
            while (m_p != m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\') {
                ++m_p;
            }
            if (m_p == m_end) {
                return fail("unterminated string");
            }
            const unsigned char c = *m_p;
            if (c == '"') {
                out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(m_p - run));
                ++m_p;
                return true;
            }
            if (c == '\\') {
                out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(m_p - run));
                if (!readEscape(out)) {
                    return false;
                }
                // `readEscape` has appended the decoded character and left `m_p` behind the
                // escape, where the next run begins.
                run = m_p;
                continue;
            }
            if (c < 0x20) {
                return fail("control character in a string must be escaped");
            }
            const int length = utf8SequenceLength();
            if (length == 0) {
                return fail("invalid UTF-8 in a string");
            }
            // A valid sequence stays in the current run and is copied with it.
            m_p += length;
        }
    }

    // The length of the well-formed UTF-8 sequence at m_p (RFC 3629: no overlong forms, no
    // surrogates, nothing past U+10FFFF), or 0.
    int utf8SequenceLength() const
    {
        const auto left = m_end - m_p;
        // The index is compared with the bytes left before the byte is read, so a sequence cut off
        // at the end of the input fails without reading past it.
        auto in = [&](int i, unsigned char low, unsigned char high) {
            return i < left && m_p[i] >= low && m_p[i] <= high;
        };
        const unsigned char c = *m_p;
        // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            return in(1, 0x80, 0xBF) ? 2 : 0;
        }
        if (c == 0xE0) {
            // A second byte below A0 would encode a character under U+0800, which has a shorter
            // form.
            return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c == 0xED) {
            // ED A0 80 would be U+D800, a surrogate, so the second byte stops at 9F.
            return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (c == 0xF0) {
            // The lower limit of 90 shuts out characters under U+10000, which take three bytes.
            return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        if (c >= 0xF1 && c <= 0xF3) {
            return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        if (c == 0xF4) {
            // F4 90 80 80 would be U+110000, past the last character, so the second byte stops at
            // 8F.
            return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    // Called with `m_p` at the backslash. Appends the character meant and leaves `m_p` after the
    // escape, or after both halves of a surrogate pair.
    bool readEscape(std::string& out)
    {
        ++m_p; // the backslash
        if (m_p == m_end) {
            return fail("unterminated string");
        }
        const unsigned char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(static_cast<char>(c));
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            // Steps back so that the reported column is that of the unknown letter.
            --m_p;
            return fail("invalid escape in a string");
        }
        char32_t code = 0;
        if (!readHex4(code)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            char32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
                return fail("a high surrogate must be followed by a low surrogate");
            }
            m_p += 2;
            if (!readHex4(low)) {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
                return fail("a high surrogate must be followed by a low surrogate");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("a low surrogate must follow a high surrogate");
        }
        appendUtf8(out, code);
        return true;
    }

    bool readHex4(char32_t& code)
    {
        if (m_end - m_p < 4) {
            return fail("'\\u' must be followed by four hex digits");
        }
        code = 0;
        // On a bad digit the cursor is still on it, so the error names its position.
        for (int i = 0; i < 4; ++i, ++m_p) {
            const unsigned char c = *m_p;
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return fail("'\\u' must be followed by four hex digits");
            }
            code = code * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    // Expects a code that is no surrogate and not past U+10FFFF, which `readEscape` has made sure
    // of. U+20AC takes the three-byte branch and becomes E2 82 AC.
    static void appendUtf8(std::string& out, char32_t code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Returns false so that callers can write `return fail(...)`. Keeps the pointer and not a
    // copy, so `what` must be a string literal.
    bool fail(const char* what)
    {
        m_error = what;
        m_errorAt = m_p;
        return false;
    }

    // Counts line breaks up to the error. Columns start at 1 and count bytes, so a two-byte
    // character before the error moves the column by two.
    QString errorText() const
    {
        int line = 1;
        const unsigned char* lineStart = m_begin;
        for (const unsigned char* p = m_begin; p < m_errorAt; ++p) {
            if (*p == '\n') {
                ++line;
                lineStart = p + 1;
            }
        }
        return QStringLiteral("syntax error at line %1, column %2: %3")
            .arg(line)
            .arg(m_errorAt - lineStart + 1)
            .arg(QString::fromLatin1(m_error));
    }

    const unsigned char* const m_begin;
    // The cursor shared by the reading methods: on success each leaves it behind what it consumed,
    // and `fail` records it as the error position.
    const unsigned char* m_p;
    const unsigned char* const m_end;
    const char* m_error = "";
    const unsigned char* m_errorAt = nullptr;
};

} // namespace

template <typename JsonValue>
bool Defaults::parseJsonText(QByteArrayView text, JsonValue& out, QString& error)
{
    return JsonReader<JsonValue>(text).read(out, error);
}

// The template is defined in a source file, so each JSON type that callers use must be
// instantiated here; a further type needs a line of its own. The ordered type keeps the members in
// the order of the text.
template bool Defaults::parseJsonText(QByteArrayView, nlohmann::json&, QString&);
template bool Defaults::parseJsonText(QByteArrayView, nlohmann::ordered_json&, QString&);

} // namespace marbletray
