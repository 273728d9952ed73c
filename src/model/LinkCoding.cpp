#include "model/LinkCoding.h"

#include "platform/Defaults.h"
#include "platform/Log.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace marbletray::LinkCoding {
namespace {

const Log log("LinkItem");

using ojson = nlohmann::ordered_json;

// Dates further than this from the reference date are not dates of this program
// (about 300,000 years); refusing them also keeps milliseconds inside 64 bits.
constexpr double maxReferenceSeconds = 1e13;

// The ISO form has four year digits.
constexpr qint64 isoMinSeconds = -62135596800; // 0001-01-01T00:00:00Z
constexpr qint64 isoMaxSeconds = 253402300799; // 9999-12-31T23:59:59Z

enum class Key
{
    Id,
    Name,
    Path,
    Type,
    Children,
    BookmarkData,
    CustomIconName,
    CustomIconColor,
    StableId,
    CreatedAt,
    ModifiedAt,
    NoteContent,
    NoteRTFData,
    NoteColoredInMenu,
    ContentModifiedAt,
    Unknown,
};

struct KeyName
{
    std::string_view text;
    Key key;
};

constexpr KeyName keyNames[] = {
    {"id", Key::Id},
    {"name", Key::Name},
    {"path", Key::Path},
    {"type", Key::Type},
    {"children", Key::Children},
    {"bookmarkData", Key::BookmarkData},
    {"customIconName", Key::CustomIconName},
    {"customIconColor", Key::CustomIconColor},
    {"stableId", Key::StableId},
    {"createdAt", Key::CreatedAt},
    {"modifiedAt", Key::ModifiedAt},
    {"noteContent", Key::NoteContent},
    {"noteRTFData", Key::NoteRTFData},
    {"noteColoredInMenu", Key::NoteColoredInMenu},
    {"contentModifiedAt", Key::ContentModifiedAt},
};

Key keyOf(std::string_view text)
{
    for (const KeyName& k : keyNames) {
        if (k.text == text) {
            return k.key;
        }
    }
    return Key::Unknown;
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string base64(const QByteArray& data)
{
    const QByteArray text = data.toBase64();
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

QString qstring(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

constexpr int isoLength = 20;

char* putDigits(char* out, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

// Writes the 20 characters of "YYYY-MM-DDTHH:MM:SSZ".
char* putIso(char* out, qint64 msecsSinceEpoch)
{
    using namespace std::chrono;
    // Fractions are dropped toward the past; the four-digit form bounds the range.
    const qint64 secs = std::clamp(floorDiv(msecsSinceEpoch, 1000), isoMinSeconds, isoMaxSeconds);
    const qint64 dayNumber = floorDiv(secs, 86400);
    const auto inDay = static_cast<unsigned>(secs - dayNumber * 86400);
    const year_month_day ymd{sys_days{days{dayNumber}}};
    out = putDigits(out, static_cast<unsigned>(int(ymd.year())), 4);
    *out++ = '-';
    out = putDigits(out, unsigned(ymd.month()), 2);
    *out++ = '-';
    out = putDigits(out, unsigned(ymd.day()), 2);
    *out++ = 'T';
    out = putDigits(out, inDay / 3600, 2);
    *out++ = ':';
    out = putDigits(out, inDay / 60 % 60, 2);
    *out++ = ':';
    out = putDigits(out, inDay % 60, 2);
    *out++ = 'Z';
    return out;
}

std::string isoText(qint64 msecsSinceEpoch)
{
    std::string text(isoLength, '\0');
    putIso(text.data(), msecsSinceEpoch);
    return text;
}

bool digits(std::string_view text, size_t from, size_t count, int& out)
{
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    return true;
}

// The internet date-time form: "YYYY-MM-DDTHH:MM:SS" then "Z" or a "+HH:MM"/"-HH:MM" offset.
std::optional<QDateTime> parseIso(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() != 20 && text.size() != 25) {
        return std::nullopt;
    }
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) ||
        !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    if (h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    qint64 offset = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z') {
            return std::nullopt;
        }
    } else {
        const char sign = text[19];
        int oh = 0, om = 0;
        if ((sign != '+' && sign != '-') || text[22] != ':' || !digits(text, 20, 2, oh) ||
            !digits(text, 23, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = (sign == '+' ? 1 : -1) * (qint64(oh) * 3600 + om * 60);
    }
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    const qint64 dayNumber = sys_days{ymd}.time_since_epoch().count();
    const qint64 secs = dayNumber * 86400 + h * 3600 + mi * 60 + s - offset;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000, Qt::UTC);
}

std::optional<QDateTime> fromReferenceSeconds(const ojson& value)
{
    qint64 referenceMs = 0;
    if (value.is_number_integer()) {
        // Covers signed and unsigned; an unsigned too large for 64-bit signed fails the range test.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(maxReferenceSeconds)) {
                return std::nullopt;
            }
            referenceMs = static_cast<qint64>(v) * 1000;
        } else {
            const auto v = value.get<std::int64_t>();
            if (std::abs(static_cast<double>(v)) > maxReferenceSeconds) {
                return std::nullopt;
            }
            referenceMs = v * 1000;
        }
    } else if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::abs(v) > maxReferenceSeconds) {
            return std::nullopt;
        }
        referenceMs = std::llround(v * 1000.0);
    } else {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(referenceMs + referenceDateOffsetSeconds * 1000, Qt::UTC);
}

// A UUID text in its one 36-character form (either case, no braces).
std::optional<QUuid> parseUuid(const std::string& text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return std::nullopt;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

// Base64 as written by the encoders: standard alphabet, padded.
std::optional<QByteArray> parseBase64(const std::string& text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    // fromRawData shares the caller's buffer only for the input; the result owns its bytes.
    return std::move(result.decoded);
}

[[noreturn]] void fail(std::string_view key, const char* what)
{
    std::string message = "key \"";
    message.append(key);
    message.append("\": ");
    message.append(what);
    throw DecodeError(message);
}

const std::string& requireString(std::string_view key, const ojson& value)
{
    if (!value.is_string()) {
        fail(key, value.is_null() ? "null where a string is required" : "expected a string");
    }
    return value.get_ref<const std::string&>();
}

bool depthWithin(const QByteArray& bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

QByteArray escapeSlashes(const std::string& text)
{
    qsizetype slashes = 0;
    for (char c : text) {
        slashes += c == '/' ? 1 : 0;
    }
    if (slashes == 0) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    // Outside strings JSON has no '/', so every one of them is inside a string.
    QByteArray out(static_cast<qsizetype>(text.size()) + slashes, Qt::Uninitialized);
    char* o = out.data();
    for (char c : text) {
        if (c == '/') {
            *o++ = '\\';
        }
        *o++ = c;
    }
    return out;
}

std::string dumpText(const ojson& value, const Coder& coder, nlohmann::json::error_handler_t handler)
{
    const int indent = coder.pretty ? 2 : -1;
    if (coder.sortedKeys) {
        const nlohmann::json sorted(value);
        return sorted.dump(indent, ' ', false, handler);
    }
    return value.dump(indent, ' ', false, handler);
}

// Writes records straight to text, byte for byte as `dump(toJson(...))` would, without
// building a document first: saving the tree happens on every edit.
class RecordWriter
{
public:
    explicit RecordWriter(const Coder& coder)
        : m_coder(coder)
    {}

    QByteArray take() const { return QByteArray(m_out.data(), static_cast<qsizetype>(m_out.size())); }

    void list(const std::vector<LinkItem>& items, int depth)
    {
        if (items.empty()) {
            m_out.append("[]");
            return;
        }
        m_out.push_back('[');
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) {
                m_out.push_back(',');
            }
            newline(depth + 1);
            record(items[i], depth + 1);
        }
        newline(depth);
        m_out.push_back(']');
    }

    void record(const LinkItem& item, int depth)
    {
        // Field order, or the keys' byte order for sorting coders.
        static constexpr Key fieldOrder[] = {
            Key::Id,
            Key::Name,
            Key::Path,
            Key::Type,
            Key::Children,
            Key::BookmarkData,
            Key::CustomIconName,
            Key::CustomIconColor,
            Key::StableId,
            Key::CreatedAt,
            Key::ModifiedAt,
            Key::NoteContent,
            Key::NoteRTFData,
            Key::NoteColoredInMenu,
            Key::ContentModifiedAt,
        };
        static constexpr Key sortedOrder[] = {
            Key::BookmarkData,
            Key::Children,
            Key::ContentModifiedAt,
            Key::CreatedAt,
            Key::CustomIconColor,
            Key::CustomIconName,
            Key::Id,
            Key::ModifiedAt,
            Key::Name,
            Key::NoteColoredInMenu,
            Key::NoteContent,
            Key::NoteRTFData,
            Key::Path,
            Key::StableId,
            Key::Type,
        };
        m_out.push_back('{');
        bool first = true;
        for (Key key : m_coder.sortedKeys ? sortedOrder : fieldOrder) {
            if (!present(item, key)) {
                continue;
            }
            if (!first) {
                m_out.push_back(',');
            }
            first = false;
            newline(depth + 1);
            appendKey(keyText(key));
            value(item, key, depth + 1);
        }
        if (first) {
            m_out.push_back('}');
            return;
        }
        newline(depth);
        m_out.push_back('}');
    }

private:
    static std::string_view keyText(Key key)
    {
        for (const KeyName& k : keyNames) {
            if (k.key == key) {
                return k.text;
            }
        }
        return {};
    }

    static bool validDate(const std::optional<QDateTime>& date) { return date && date->isValid(); }

    static bool present(const LinkItem& item, Key key)
    {
        switch (key) {
        case Key::Children:
            return item.children.has_value();
        case Key::BookmarkData:
            return item.bookmarkData.has_value();
        case Key::CustomIconName:
            return item.customIconName.has_value();
        case Key::CustomIconColor:
            return item.customIconColor.has_value();
        case Key::CreatedAt:
            return validDate(item.createdAt);
        case Key::ModifiedAt:
            return validDate(item.modifiedAt);
        case Key::NoteContent:
            return item.noteContent.has_value();
        case Key::NoteRTFData:
            return item.noteRTFData.has_value();
        case Key::NoteColoredInMenu:
            return item.noteColoredInMenu.has_value();
        case Key::ContentModifiedAt:
            return validDate(item.contentModifiedAt);
        default:
            return true;
        }
    }

    void value(const LinkItem& item, Key key, int depth)
    {
        switch (key) {
        case Key::Id:
            appendUuid(item.id);
            break;
        case Key::Name:
            appendText(item.name);
            break;
        case Key::Path:
            appendText(item.path);
            break;
        case Key::Type:
            appendText(rawValue(item.type));
            break;
        case Key::Children:
            list(*item.children, depth);
            break;
        case Key::BookmarkData:
            appendBytes(*item.bookmarkData);
            break;
        case Key::CustomIconName:
            appendText(*item.customIconName);
            break;
        case Key::CustomIconColor:
            appendText(*item.customIconColor);
            break;
        case Key::StableId:
            appendText(item.stableId);
            break;
        case Key::CreatedAt:
            appendDate(*item.createdAt);
            break;
        case Key::ModifiedAt:
            appendDate(*item.modifiedAt);
            break;
        case Key::NoteContent:
            appendText(*item.noteContent);
            break;
        case Key::NoteRTFData:
            appendBytes(*item.noteRTFData);
            break;
        case Key::NoteColoredInMenu:
            m_out.append(*item.noteColoredInMenu ? "true" : "false");
            break;
        case Key::ContentModifiedAt:
            appendDate(*item.contentModifiedAt);
            break;
        case Key::Unknown:
            break;
        }
    }

    void newline(int depth)
    {
        if (m_coder.pretty) {
            m_out.push_back('\n');
            m_out.append(static_cast<size_t>(depth) * 2, ' ');
        }
    }

    // Room for `extra` bytes at the end; `finish` gives back what was not used.
    char* tail(size_t extra)
    {
        const size_t used = m_out.size();
        m_out.resize(used + extra);
        return m_out.data() + used;
    }
    void finish(const char* end) { m_out.resize(static_cast<size_t>(end - m_out.data())); }

    static char* putEscaped(char* o, char16_t c)
    {
        switch (c) {
        case u'"':
            *o++ = '\\';
            *o++ = '"';
            return o;
        case u'\\':
            *o++ = '\\';
            *o++ = '\\';
            return o;
        case u'/':
            *o++ = '\\';
            *o++ = '/';
            return o;
        case u'\b':
            *o++ = '\\';
            *o++ = 'b';
            return o;
        case u'\f':
            *o++ = '\\';
            *o++ = 'f';
            return o;
        case u'\n':
            *o++ = '\\';
            *o++ = 'n';
            return o;
        case u'\r':
            *o++ = '\\';
            *o++ = 'r';
            return o;
        case u'\t':
            *o++ = '\\';
            *o++ = 't';
            return o;
        default:
            static constexpr char hex[] = "0123456789abcdef";
            *o++ = '\\';
            *o++ = 'u';
            *o++ = '0';
            *o++ = '0';
            *o++ = hex[(c >> 4) & 0xF];
            *o++ = hex[c & 0xF];
            return o;
        }
    }

    static bool needsEscape(char16_t c) { return c < 0x20 || c == u'"' || c == u'\\' || c == u'/'; }

    // A JSON string from UTF-16 text: UTF-8 as QString::toUtf8 writes it (a lone surrogate
    // becomes '?'), control characters escaped as the document path does, '/' as "\/".
    void appendText(QStringView text)
    {
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        char* o = tail(static_cast<size_t>(n) * 6 + 2);
        *o++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                if (needsEscape(c)) {
                    o = putEscaped(o, c);
                } else {
                    *o++ = static_cast<char>(c);
                }
            } else if (c < 0x800) {
                *o++ = static_cast<char>(0xC0 | (c >> 6));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
                *o++ = static_cast<char>(0xF0 | (u >> 18));
                *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                *o++ = '?';
            } else {
                *o++ = static_cast<char>(0xE0 | (c >> 12));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        *o++ = '"';
        finish(o);
    }

    void appendUuid(const QUuid& id)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        char* o = tail(38);
        *o++ = '"';
        auto put = [&o](quint64 value, int digits) {
            for (int i = digits - 1; i >= 0; --i) {
                *o++ = hex[(value >> (i * 4)) & 0xF];
            }
        };
        put(id.data1, 8);
        *o++ = '-';
        put(id.data2, 4);
        *o++ = '-';
        put(id.data3, 4);
        *o++ = '-';
        put((quint64(id.data4[0]) << 8) | id.data4[1], 4);
        *o++ = '-';
        for (int i = 2; i < 8; ++i) {
            put(id.data4[i], 2);
        }
        *o++ = '"';
        finish(o);
    }

    void appendBytes(const QByteArray& data)
    {
        const QByteArray text = data.toBase64();
        char* o = tail(static_cast<size_t>(text.size()) * 2 + 2);
        *o++ = '"';
        for (char c : text) {
            // Base64 holds '/' and nothing else that needs escaping.
            if (c == '/') {
                *o++ = '\\';
            }
            *o++ = c;
        }
        *o++ = '"';
        finish(o);
    }

    void appendDate(const QDateTime& date)
    {
        const qint64 ms = date.toMSecsSinceEpoch();
        char* o = tail(64);
        if (m_coder.dates == DateStyle::Iso8601) {
            *o++ = '"';
            o = putIso(o, ms);
            *o++ = '"';
            finish(o);
            return;
        }
        const qint64 referenceMs = ms - referenceDateOffsetSeconds * 1000;
        if (referenceMs % 1000 == 0) {
            o = std::to_chars(o, o + 60, referenceMs / 1000).ptr;
        } else {
            // The document path's own number formatting, so both paths write the same text.
            o = nlohmann::detail::to_chars(o, o + 60, static_cast<double>(referenceMs) / 1000.0);
        }
        finish(o);
    }

    void appendKey(std::string_view key)
    {
        m_out.push_back('"');
        m_out.append(key);
        m_out.append(m_coder.pretty ? "\": " : "\":");
    }

    const Coder& m_coder;
    std::string m_out;
};

} // namespace

const Coder& exportEncoder()
{
    static const Coder coder{DateStyle::Iso8601, true, true};
    return coder;
}

const Coder& checksumEncoder()
{
    static const Coder coder{DateStyle::Iso8601, true, false};
    return coder;
}

const Coder& importDecoder()
{
    static const Coder coder{DateStyle::Iso8601, false, false};
    return coder;
}

const Coder& userDefaultsEncoder()
{
    static const Coder coder{DateStyle::ReferenceSeconds, false, false};
    return coder;
}

const Coder& userDefaultsDecoder()
{
    static const Coder coder{DateStyle::ReferenceSeconds, false, false};
    return coder;
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

ojson encodeDate(const QDateTime& date, DateStyle style)
{
    if (!date.isValid()) {
        return nullptr;
    }
    const qint64 ms = date.toMSecsSinceEpoch();
    if (style == DateStyle::Iso8601) {
        return isoText(ms);
    }
    const qint64 referenceMs = ms - referenceDateOffsetSeconds * 1000;
    if (referenceMs % 1000 == 0) {
        return static_cast<std::int64_t>(referenceMs / 1000);
    }
    return static_cast<double>(referenceMs) / 1000.0;
}

std::optional<QDateTime> decodeDate(const ojson& value, DateStyle style)
{
    if (style == DateStyle::Iso8601) {
        if (!value.is_string()) {
            return std::nullopt;
        }
        return parseIso(value.get_ref<const std::string&>());
    }
    return fromReferenceSeconds(value);
}

ojson toJson(const LinkItem& item, DateStyle dates)
{
    ojson record = ojson::object();
    auto& fields = record.get_ref<ojson::object_t&>();
    fields.reserve(15);
    // Keys are unique by construction, so the container's plain append is enough.
    auto put = [&fields](const char* key, ojson value) { fields.emplace_back(key, std::move(value)); };
    auto putDate = [&put, dates](const char* key, const std::optional<QDateTime>& date) {
        // An invalid date has no stored form; it is left out like an absent one.
        if (date && date->isValid()) {
            put(key, encodeDate(*date, dates));
        }
    };

    put("id", utf8(uuidString(item.id)));
    put("name", utf8(item.name));
    put("path", utf8(item.path));
    put("type", utf8(rawValue(item.type)));
    if (item.children) {
        put("children", toJson(*item.children, dates));
    }
    if (item.bookmarkData) {
        put("bookmarkData", base64(*item.bookmarkData));
    }
    if (item.customIconName) {
        put("customIconName", utf8(*item.customIconName));
    }
    if (item.customIconColor) {
        put("customIconColor", utf8(*item.customIconColor));
    }
    put("stableId", utf8(item.stableId));
    putDate("createdAt", item.createdAt);
    putDate("modifiedAt", item.modifiedAt);
    if (item.noteContent) {
        put("noteContent", utf8(*item.noteContent));
    }
    if (item.noteRTFData) {
        put("noteRTFData", base64(*item.noteRTFData));
    }
    if (item.noteColoredInMenu) {
        put("noteColoredInMenu", *item.noteColoredInMenu);
    }
    putDate("contentModifiedAt", item.contentModifiedAt);
    return record;
}

ojson toJson(const std::vector<LinkItem>& items, DateStyle dates)
{
    ojson list = ojson::array();
    auto& elements = list.get_ref<ojson::array_t&>();
    elements.reserve(items.size());
    for (const LinkItem& item : items) {
        elements.push_back(toJson(item, dates));
    }
    return list;
}

// A saved tree at the depth limit nests an object and a member list per level inside its
// outer list; documents that wrap the tree add a few levels more.
static_assert(2 * (LinkItem::maxTreeDepth + 1) + 1 + 4 < maxJsonDepth,
              "a tree at the depth limit must stay within the JSON nesting cap");

// `depth`: where the record lies in the tree (top level = 0).
static LinkItem readRecord(const ojson& value, DateStyle dates, ReadReport* report, qint64 depth)
{
    if (!value.is_object()) {
        throw DecodeError("expected a record (a JSON object)");
    }
    LinkItem item;
    bool hasId = false;
    bool hasName = false;
    bool hasPath = false;
    bool hasType = false;
    bool hasStableId = false;

    auto optionalString = [](const std::string& key, const ojson& v) -> std::optional<QString> {
        if (v.is_null()) {
            return std::nullopt;
        }
        return qstring(requireString(key, v));
    };
    auto optionalBytes = [](const std::string& key, const ojson& v) -> std::optional<QByteArray> {
        if (v.is_null()) {
            return std::nullopt;
        }
        auto bytes = parseBase64(requireString(key, v));
        if (!bytes) {
            fail(key, "invalid Base64 data");
        }
        return bytes;
    };
    auto optionalDate = [dates](const std::string& key, const ojson& v) -> std::optional<QDateTime> {
        if (v.is_null()) {
            return std::nullopt;
        }
        auto date = decodeDate(v, dates);
        if (!date) {
            fail(key, dates == DateStyle::Iso8601 ? "expected an ISO 8601 date text"
                                                  : "expected a number of seconds");
        }
        return date;
    };

    for (const auto& [key, v] : value.get_ref<const ojson::object_t&>()) {
        switch (keyOf(key)) {
        case Key::Id:
            if (!v.is_null()) {
                const auto id = parseUuid(requireString(key, v));
                if (!id) {
                    fail(key, "not a UUID text");
                }
                item.id = *id;
                hasId = true;
            }
            break;
        case Key::Name:
            item.name = qstring(requireString(key, v));
            hasName = true;
            break;
        case Key::Path:
            item.path = qstring(requireString(key, v));
            hasPath = true;
            break;
        case Key::Type: {
            const auto type = linkTypeFromRaw(qstring(requireString(key, v)));
            if (!type) {
                fail(key, "not a kind of link");
            }
            item.type = *type;
            hasType = true;
            break;
        }
        case Key::Children: {
            if (v.is_null()) {
                break;
            }
            if (!v.is_array()) {
                fail(key, "expected an array of records");
            }
            const auto& elements = v.get_ref<const ojson::array_t&>();
            // The store creates nothing deeper, so a deeper tree is none of ours.
            if (!elements.empty() && depth + 1 > LinkItem::maxTreeDepth) {
                fail(key, "nested deeper than the tree allows");
            }
            std::vector<LinkItem> children;
            children.reserve(elements.size());
            for (size_t i = 0; i < elements.size(); ++i) {
                try {
                    children.push_back(readRecord(elements[i], dates, report, depth + 1));
                } catch (const DecodeError& e) {
                    throw DecodeError("children[" + std::to_string(i) + "]: " + e.what());
                }
            }
            item.children = std::move(children);
            break;
        }
        case Key::BookmarkData:
            item.bookmarkData = optionalBytes(key, v);
            break;
        case Key::CustomIconName:
            item.customIconName = optionalString(key, v);
            break;
        case Key::CustomIconColor:
            item.customIconColor = optionalString(key, v);
            break;
        case Key::StableId:
            if (!v.is_null()) {
                item.stableId = qstring(requireString(key, v));
                hasStableId = true;
            }
            break;
        case Key::CreatedAt:
            item.createdAt = optionalDate(key, v);
            break;
        case Key::ModifiedAt:
            item.modifiedAt = optionalDate(key, v);
            break;
        case Key::NoteContent:
            item.noteContent = optionalString(key, v);
            break;
        case Key::NoteRTFData:
            item.noteRTFData = optionalBytes(key, v);
            break;
        case Key::NoteColoredInMenu:
            if (!v.is_null()) {
                if (!v.is_boolean()) {
                    fail(key, "expected true or false");
                }
                item.noteColoredInMenu = v.get<bool>();
            }
            break;
        case Key::ContentModifiedAt:
            item.contentModifiedAt = optionalDate(key, v);
            break;
        case Key::Unknown:
            break;
        }
    }

    if (!hasName) {
        fail("name", "missing");
    }
    if (!hasPath) {
        fail("path", "missing");
    }
    if (!hasType) {
        fail("type", "missing");
    }
    // Only groups hold members: those of any other record could be read but never found,
    // moved or removed, so they are not read at all.
    if (!item.isGroup()) {
        item.children.reset();
    }
    if (!hasId || !hasStableId) {
        if (!hasId) {
            item.id = QUuid::createUuid();
        }
        if (!hasStableId) {
            item.stableId = newUuidString();
        }
        if (report) {
            report->generatedIdentity = true;
        }
    }
    return item;
}

LinkItem fromJson(const ojson& value, DateStyle dates, ReadReport* report)
{
    return readRecord(value, dates, report, 0);
}

std::optional<ojson> parseJson(const QByteArray& bytes, QString* error, int maxDepth)
{
    auto setError = [error](const QString& text) {
        if (error) {
            *error = text;
        }
    };
    if (!depthWithin(bytes, maxDepth)) {
        setError(QStringLiteral("JSON nested deeper than %1 levels").arg(maxDepth));
        return std::nullopt;
    }
    ojson document;
    QString parseError;
    // The settings document's reader: same grammar as nlohmann's parser, strings read in bulk.
    if (!Defaults::parseJsonText(bytes, document, parseError)) {
        setError(parseError);
        return std::nullopt;
    }
    return document;
}

QByteArray dump(const ojson& value, const Coder& coder)
{
    std::string text;
    try {
        text = dumpText(value, coder, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        log.error("UTF-8 invalide remplacé pendant l'encodage JSON");
        text = dumpText(value, coder, nlohmann::json::error_handler_t::replace);
    }
    return escapeSlashes(text);
}

QByteArray encodeLinks(const std::vector<LinkItem>& items, const Coder& coder)
{
    RecordWriter writer(coder);
    writer.list(items, 0);
    return writer.take();
}

DecodedLinks decodeLinks(const QByteArray& bytes, const Coder& coder)
{
    DecodedLinks result;
    QString parseError;
    const std::optional<ojson> document = parseJson(bytes, &parseError);
    if (!document) {
        result.error = parseError;
        return result;
    }
    if (!document->is_array()) {
        result.error = QStringLiteral("expected an array of records");
        return result;
    }
    const auto& elements = document->get_ref<const ojson::array_t&>();
    std::vector<LinkItem> links;
    links.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            links.push_back(fromJson(elements[i], coder.dates, &result.report));
        } catch (const std::exception& e) {
            result.error = QStringLiteral("[%1]: %2").arg(i).arg(QString::fromUtf8(e.what()));
            result.report = {};
            return result;
        }
    }
    result.links = std::move(links);
    return result;
}

QByteArray encodeTransfer(const LinkItem& item)
{
    static const Coder transfer{};
    RecordWriter writer(transfer);
    writer.record(item, 0);
    return writer.take();
}

std::optional<LinkItem> decodeTransfer(const QByteArray& bytes)
{
    static const Coder transfer{};
    const std::optional<ojson> document = parseJson(bytes);
    if (!document) {
        return std::nullopt;
    }
    try {
        return fromJson(*document, transfer.dates);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace marbletray::LinkCoding
