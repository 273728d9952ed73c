#include "platform/json/JsonWriter.h"

#include "platform/ParallelChunks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace marbletray {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Eight bytes at a time: whether any of them is a control character, a quote, a backslash
// or (when slashes are escaped) a slash. Exact, whatever the byte order; bytes of UTF-8
// sequences (0x80 and above) never match.
constexpr quint64 everyByte = 0x0101010101010101ull;
constexpr quint64 highBits = 0x8080808080808080ull;
inline bool anyToEscape(quint64 word, bool slashes)
{
    const auto zeroIn = [](quint64 v) { return (v - everyByte) & ~v & highBits; };
    quint64 found = ((word - 0x20 * everyByte) & ~word & highBits) | zeroIn(word ^ ('"' * everyByte)) |
                    zeroIn(word ^ ('\\' * everyByte));
    if (slashes) {
        found |= zeroIn(word ^ ('/' * everyByte));
    }
    return found != 0;
}

// The escape of one ASCII character that JSON text cannot hold as it is, or nullptr.
const char* shortEscape(char16_t c)
{
    switch (c) {
    case u'"':
        return "\\\"";
    case u'\\':
        return "\\\\";
    case u'/':
        return "\\/";
    case u'\b':
        return "\\b";
    case u'\f':
        return "\\f";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case u'\t':
        return "\\t";
    default:
        return nullptr;
    }
}

char* putEscaped(char* o, char16_t c)
{
    if (const char* escape = shortEscape(c)) {
        *o++ = escape[0];
        *o++ = escape[1];
        return o;
    }
    const char escaped[] = {'\\', 'u', '0', '0', hexDigits[(c >> 4) & 0xF], hexDigits[c & 0xF]};
    return std::copy(std::begin(escaped), std::end(escaped), o);
}

} // namespace

JsonWriter::JsonWriter(bool escapeSlashes)
    : m_escapeSlashes(escapeSlashes)
{}

QByteArray JsonWriter::take()
{
    return std::exchange(m_out, QByteArray());
}

void JsonWriter::reserve(qsizetype bytes)
{
    m_out.reserve(bytes);
}

// Through `tail`: QByteArray's append takes its general insert path, a large share of a
// record's cost when called for every bracket, comma and key.
void JsonWriter::raw(std::string_view text)
{
    if (!text.empty()) {
        std::memcpy(tail(text.size()), text.data(), text.size());
    }
}

void JsonWriter::raw(char c)
{
    *tail(1) = c;
}

void JsonWriter::newline(int depth)
{
    const std::size_t spaces = 2 * static_cast<std::size_t>(std::max(depth, 0));
    char* o = tail(1 + spaces);
    *o = '\n';
    std::memset(o + 1, ' ', spaces);
}

QByteArray JsonWriter::indented(QByteArrayView compact, int depth)
{
    QByteArray out;
    appendIndented(out, compact, depth);
    return out;
}

std::vector<QByteArrayView> JsonWriter::filledPieces(const std::vector<QByteArray>& pieces)
{
    std::vector<QByteArrayView> filled;
    filled.reserve(pieces.size());
    for (const QByteArray& piece : pieces) {
        // Anything longer than "[]" holds an element.
        if (piece.size() > 2) {
            filled.emplace_back(piece);
        }
    }
    if (filled.empty()) {
        filled.emplace_back("[]");
    }
    return filled;
}

void JsonWriter::appendIndentedPieces(QByteArray& out, const std::vector<QByteArray>& allPieces, int depth)
{
    // An empty piece has no line of its own to join at.
    const std::vector<QByteArrayView> pieces = filledPieces(allPieces);
    if (pieces.size() == 1) {
        appendIndented(out, pieces.front(), depth);
        return;
    }
    // The first piece goes straight into `out`, the others into their own buffers; `out` is
    // touched by the first piece's work alone until all are done.
    const qsizetype start = out.size();
    std::vector<QByteArray> others(pieces.size() - 1);
    ParallelChunks::forEach(pieces.size(), [&](size_t i) {
        if (i == 0) {
            appendIndented(out, pieces.front(), depth);
        } else {
            others[i - 1] = indented(pieces[i], depth);
        }
    });
    // Each indented piece opens with "[" and closes with a line of its own holding "]": the
    // first keeps its opening, the last its closing, and commas join them as one array's
    // elements are joined.
    const qsizetype firstClose = out.lastIndexOf('\n');
    Q_ASSERT(firstClose >= start);
    out.truncate(firstClose);
    qsizetype size = out.size();
    for (const QByteArray& piece : others) {
        size += piece.size();
    }
    if (out.capacity() < size) {
        out.reserve(size + size / 8);
    }
    for (size_t i = 0; i < others.size(); ++i) {
        const QByteArrayView piece(others[i]);
        const qsizetype to = i + 1 == others.size() ? piece.size() : piece.lastIndexOf('\n');
        out.append(',');
        out.append(piece.sliced(1, to - 1));
    }
}

void JsonWriter::appendIndented(QByteArray& out, QByteArrayView compact, int depth)
{
    const char* p = compact.data();
    const char* const end = p + compact.size();
    // Written through the writer's tail, an append call per character and per line costing
    // several times the copy itself. Indentation adds about a third to link records, so one
    // growth at most.
    JsonWriter writer;
    writer.m_out = std::move(out);
    writer.m_out.reserve(writer.m_out.size() + compact.size() + compact.size() / 2 + 64);
    auto put = [&writer](const char* from, qsizetype n) {
        writer.raw(std::string_view(from, static_cast<size_t>(n)));
    };
    auto newline = [&writer](int level) { writer.newline(level); };
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // A string is copied whole: its end is the first quote not escaped.
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
                if (!q) {
                    q = end - 1;
                    break;
                }
                const char* b = q;
                while (b > p + 1 && b[-1] == '\\') {
                    --b;
                }
                if ((q - b) % 2 == 0) {
                    break;
                }
                ++q;
            }
            put(p, q + 1 - p);
            p = q + 1;
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            if (p + 1 < end && (p[1] == '}' || p[1] == ']')) {
                // An empty object or array stays on its line.
                put(p, 2);
                p += 2;
                continue;
            }
            put(p, 1);
            newline(++depth);
            break;
        case '}':
        case ']':
            newline(--depth);
            put(p, 1);
            break;
        case ',':
            put(p, 1);
            newline(depth);
            break;
        case ':':
            put(": ", 2);
            break;
        default:
            put(p, 1);
            break;
        }
        ++p;
    }
    out = writer.take();
}

void JsonWriter::string(std::string_view utf8)
{
    // The worst case, every byte a six-character escape, is reserved once; the unused room
    // is given back.
    char* o = tail(utf8.size() * 6 + 2);
    *o++ = '"';
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        // Most text needs no escape: it is copied a word at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (!anyToEscape(word, m_escapeSlashes)) {
                std::memcpy(o, p, sizeof word);
                o += sizeof word;
                p += sizeof word;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(*p++);
        if (c >= 0x20 && c != '"' && c != '\\' && (c != '/' || !m_escapeSlashes)) {
            *o++ = static_cast<char>(c);
        } else {
            o = putEscaped(o, c);
        }
    }
    *o++ = '"';
    finish(o);
}

void JsonWriter::string(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    char* o = tail(static_cast<std::size_t>(n) * 6 + 2);
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        // Four plain ASCII characters at a time, the common case.
        if (n - i >= 4 && (p[i] | p[i + 1] | p[i + 2] | p[i + 3]) < 0x80) {
            const char bytes[8] = {char(p[i]), char(p[i + 1]), char(p[i + 2]), char(p[i + 3]), 'a', 'a', 'a', 'a'};
            quint64 word;
            std::memcpy(&word, bytes, sizeof word);
            if (!anyToEscape(word, m_escapeSlashes)) {
                std::memcpy(o, bytes, 4);
                o += 4;
                i += 3;
                continue;
            }
        }
        const char16_t c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == u'"' || c == u'\\' || (c == u'/' && m_escapeSlashes)) {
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

void JsonWriter::base64String(QByteArrayView data)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype size = data.size();
    const std::size_t encoded = static_cast<std::size_t>((size + 2) / 3 * 4);
    // An escaped '/' takes two characters.
    char* o = tail((m_escapeSlashes ? 2 * encoded : encoded) + 2);
    const bool escape = m_escapeSlashes;
    auto put = [&o, escape](quint32 index) {
        const char c = alphabet[index];
        if (c == '/' && escape) {
            *o++ = '\\';
        }
        *o++ = c;
    };
    *o++ = '"';
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const quint32 group = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        put(group >> 18);
        put((group >> 12) & 0x3F);
        put((group >> 6) & 0x3F);
        put(group & 0x3F);
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const quint32 group = quint32(in[i]) << 16 | (two ? quint32(in[i + 1]) << 8 : 0);
        put(group >> 18);
        put((group >> 12) & 0x3F);
        if (two) {
            put((group >> 6) & 0x3F);
        } else {
            *o++ = '=';
        }
        *o++ = '=';
    }
    *o++ = '"';
    finish(o);
}

void JsonWriter::number(double value)
{
    char* o = tail(64);
    finish(nlohmann::detail::to_chars(o, o + 64, value));
}

void JsonWriter::number(qint64 value)
{
    char* o = tail(24);
    finish(std::to_chars(o, o + 24, value).ptr);
}

void JsonWriter::boolean(bool value)
{
    raw(value ? std::string_view("true") : std::string_view("false"));
}

char* JsonWriter::tail(std::size_t extra)
{
    const qsizetype used = m_out.size();
    const qsizetype needed = used + static_cast<qsizetype>(extra);
    if (needed > m_out.capacity()) {
        // Grows geometrically: a writer asks for room many times.
        m_out.reserve(std::max(needed, 2 * m_out.capacity()));
    }
    m_out.resize(needed);
    return m_out.data() + used;
}

void JsonWriter::finish(const char* end)
{
    m_out.resize(static_cast<qsizetype>(end - m_out.constData()));
}

} // namespace marbletray
