/*
 * Turns RTF bytes into plain text in a single forward scan. The reader's main loop sends braces to
 * a stack of group states, backslashes to the control word parser and the rest to a byte buffer.
 * Text takes two ways out: raw bytes wait in the buffer until they are decoded in the current code
 * page, while characters known by code point go straight to the output, after the buffer is
 * flushed so that order is kept. Both ways drop text while the current group is marked as skipped.
 */
#include "platform/RtfTextReader.h"

#include <QStringDecoder>

#include <array>
#include <vector>

namespace marbletray {
namespace {

// Settings scoped to one RTF group. A nested group starts with a copy of its parent's, and closing
// it brings the parent's back, so a skip reaches everything nested inside but ends with its group.
struct GroupState
{
    bool skip = false;   // inside a destination without body text
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of one hexadecimal digit in either case, or -1 for another character, which lets the
// caller reject a broken escape before it consumes anything.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations whose content is not body text.
bool isSkippedDestination(QByteArrayView word)
{
    static constexpr std::array<const char*, 22> words{
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",      "object",    "header",
        "footer",    "headerl",           "headerr",    "headerf",   "footerl",   "footerr",   "footerf",
        "listtable", "listoverridetable", "rsidtbl",    "generator", "themedata", "datastore", "latentstyles",
        "xmlnstbl"};
    for (const char* w : words) {
        if (word == QByteArrayView(w))
            return true;
    }
    return false;
}

// One reader serves one document: the position only moves forward and nothing is reset. It holds a
// view of the input, so the caller's bytes must outlive it.
class Reader
{
public:
    Reader(QByteArrayView rtf, const RtfTextReader::Limits& limits)
        : m_in(rtf)
        , m_limits(limits)
    {
        m_states.reserve(std::size_t(std::min(limits.maxDepth, 64)) + 1);
        // The base state sits below the first brace and is never popped, so state() has an element
        // even for text outside a group.
        m_states.push_back({});
    }

    QString run()
    {
        while (m_pos < m_in.size() && !full()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlWord();
                break;
            case '\r':
            case '\n':
                break; // line breaks of the file are not text
            default:
                appendByte(c);
            }
        }
        flushBytes();
        // The loop's limit counts only decoded output, not the bytes still buffered, so the last
        // flush can overshoot it and the excess is cut here.
        if (m_out.size() > m_limits.maxOutputChars)
            m_out.truncate(m_limits.maxOutputChars);
        return m_out;
    }

private:
    GroupState& state() { return m_states.back(); }
    bool full() const { return m_out.size() >= m_limits.maxOutputChars; }

    void openGroup()
    {
        // Past the depth cap, groups share the deepest state: constant memory for any nesting.
        if (int(m_states.size()) < m_limits.maxDepth)
            m_states.push_back(state());
        else
            ++m_overflow;
        m_groupStart = true;
    }

    void closeGroup()
    {
        // Text of the closing group goes out first, and an unfinished fallback count ends with the
        // group, so it cannot swallow characters that follow the brace.
        flushBytes();
        m_pendingFallback = 0;
        // Groups past the cap are the innermost ones, so they close first, before a real state is
        // popped. A surplus closing brace finds only the base state and changes nothing.
        if (m_overflow > 0)
            --m_overflow;
        else if (m_states.size() > 1)
            m_states.pop_back();
        m_groupStart = false;
    }

    void controlWord()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            m_groupStart = false;
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const QByteArrayView word = m_in.sliced(start, m_pos - start);
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            // Only the first ten digits count, which keeps the value far from overflow; further
            // digits are consumed all the same, so they do not show up as text.
            if (digits < 10)
                param = param * 10 + (m_in[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        hasParam = digits > 0;
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the word
        // Read before it is cleared: a destination name counts only as the first word of its
        // group, so "{\info" starts a skip and a later "\info" does not.
        const bool atGroupStart = m_groupStart;
        m_groupStart = false;
        handleWord(word, hasParam, param, atGroupStart);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            appendByte(c);
            break;
        case '~':
            appendChar(QChar(0x00A0));
            break;
        case '_':
            appendChar(QChar(0x2011));
            break;
        case '-':
            break; // optional hyphen
        case '*':
            // {\* … }: an ignorable destination.
            state().skip = true;
            break;
        case '\'': {
            // Both digits must be present and valid before the position moves. For example, "\'e9"
            // gives 14 * 16 + 9 = 233, which joins the byte buffer and is decoded with its
            // neighbours.
            if (m_pos + 1 < m_in.size()) {
                const int hi = hexValue(m_in[m_pos]);
                const int lo = hexValue(m_in[m_pos + 1]);
                if (hi >= 0 && lo >= 0) {
                    m_pos += 2;
                    appendByte(char(hi * 16 + lo));
                    return;
                }
            }
            break;
        }
        case '\n':
        case '\r':
            appendChar(QLatin1Char('\n'));
            break;
        default:
            break;
        }
    }

    void handleWord(QByteArrayView word, bool hasParam, long long param, bool atGroupStart)
    {
        // Handled even in skipped groups, since raw binary may contain braces and backslashes that
        // would otherwise be parsed as groups and words.
        if (word == "bin") {
            // Binary data: skip exactly N bytes, never past the end.
            const qsizetype n = hasParam && param > 0 ? qsizetype(param) : 0;
            m_pos = std::min(m_in.size(), m_pos + n);
            return;
        }
        if (atGroupStart && isSkippedDestination(word)) {
            state().skip = true;
            return;
        }
        if (word == "ansicpg" && hasParam) {
            setCodePage(param);
            return;
        }
        if (word == "uc" && hasParam) {
            state().unicodeSkip = int(std::clamp<long long>(param, 0, 16));
            return;
        }
        if (word == "u" && hasParam) {
            flushBytes();
            long long code = param;
            if (code < 0)
                code += 65536; // written as a signed 16-bit value
            appendChar(QChar(char16_t(code & 0xFFFF)));
            m_pendingFallback = state().unicodeSkip;
            return;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            appendChar(QLatin1Char('\n'));
        else if (word == "tab" || word == "cell")
            appendChar(QLatin1Char('\t'));
        else if (word == "emdash")
            appendChar(QChar(0x2014));
        else if (word == "endash")
            appendChar(QChar(0x2013));
        else if (word == "bullet")
            appendChar(QChar(0x2022));
        else if (word == "lquote")
            appendChar(QChar(0x2018));
        else if (word == "rquote")
            appendChar(QChar(0x2019));
        else if (word == "ldblquote")
            appendChar(QChar(0x201C));
        else if (word == "rdblquote")
            appendChar(QChar(0x201D));
        else if (word == "emspace" || word == "enspace")
            appendChar(QLatin1Char(' '));
    }

    void setCodePage(long long page)
    {
        // Bytes collected so far belong to the previous code page and must be decoded before the
        // switch.
        flushBytes();
        m_useOwnCp1252 = false;
        if (page == 1252) {
            m_useOwnCp1252 = true;
            return;
        }
        const QByteArray name = page == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(page);
        QStringDecoder decoder(name.constData());
        // Qt may have no converter for the named page; the old decoder then stays in place unused
        // and the built-in table takes over.
        if (decoder.isValid())
            m_decoder = std::move(decoder);
        else
            m_useOwnCp1252 = true; // the common case; better than dropping the characters
    }

    // The five bytes that Windows-1252 leaves undefined become U+FFFD. For example, 0x93 picks
    // entry 0x13 of the table, the left double quote U+201C.
    static QString decodeCp1252(const QByteArray& bytes)
    {
        // 0x80–0x9F differ from Latin-1; everything else maps to the same code point.
        static constexpr std::array<char16_t, 32> high{
            0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (char c : bytes) {
            // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
            // miss the range test.
            const auto b = static_cast<unsigned char>(c);
            *out++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
        }
        return text;
    }

    void appendByte(char c)
    {
        if (state().skip)
            return;
        if (m_pendingFallback > 0) {
            // The plain fallback of a \uN character.
            --m_pendingFallback;
            return;
        }
        m_bytes.append(c);
        if (m_bytes.size() >= 4096)
            flushBytes();
    }

    // For characters already known as Unicode. Earlier bytes are flushed first to keep document
    // order, and a pending fallback ends here, so a paragraph break is not followed by lost text.
    void appendChar(QChar c)
    {
        if (state().skip)
            return;
        flushBytes();
        m_pendingFallback = 0;
        m_out.append(c);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_out.append(m_useOwnCp1252 ? decodeCp1252(m_bytes) : QString(m_decoder.decode(m_bytes)));
        m_bytes.clear();
    }

    QByteArrayView m_in;
    RtfTextReader::Limits m_limits;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_states;
    // Open groups that have no state of their own. With a depth of 128, the base state and 127
    // nested groups fill the stack, and the next brace makes this 1.
    long long m_overflow = 0;
    bool m_groupStart = false;
    int m_pendingFallback = 0;
    QByteArray m_bytes;
    QString m_out;
    // Keeps its state between calls, so a multi-byte character split by a flush at 4096 bytes is
    // completed by the next one.
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    bool m_useOwnCp1252 = true;
};

} // namespace

std::optional<QString> RtfTextReader::plainText(QByteArrayView rtf)
{
    return plainText(rtf, Limits{});
}

std::optional<QString> RtfTextReader::plainText(QByteArrayView rtf, const Limits& limits)
{
    qsizetype start = 0;
    // Leading blanks are tolerated before the signature. Empty or all-blank input leaves an empty
    // slice, which fails the test below and yields no text.
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\n' || rtf[start] == '\r' || rtf[start] == '\t'))
        ++start;
    if (!rtf.sliced(start).startsWith("{\\rtf"))
        return std::nullopt;
    Reader reader(rtf.sliced(start), limits);
    return reader.run();
}

} // namespace marbletray
