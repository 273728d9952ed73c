/*
 * Reads RTF bytes into text with spans and paragraphs, or into bare text up to a length. Both ways
 * check the size and the opening "{\rtf", then run a one-pass parser over a stack of groups that
 * hold the formatting and the destination of text; a group starts as a copy of its parent, and
 * closing it brings the parent's state back. Bytes become UTF-16 units through the current code
 * page and go to the body, a field instruction or a table. Fonts, colours and links stay numbers
 * until the input is read, and then become formats.
 */
#include "formats/rtf/RtfReader.h"

#include "formats/rtf/RtfCodePages.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marbletray {
namespace {

/// RTF's own default when a document names no size.
constexpr int rtfDefaultFontSize = 24;
constexpr int maxUnicodeSkip = 255;
constexpr int maxCodePageChanges = 16;

// Where a group sends its text. Inner groups inherit it, so everything inside a skipped group is
// skipped too.
enum class Destination : quint8
{
    Body,
    Skip,
    FontTable,
    ColorTable,
    FieldInstruction,
};

// What a control word means to the parser. Several spellings can share one value, as \cb,
// \highlight and \chcbpat all give Background.
enum class Word : quint8
{
    Unknown,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    DefaultFont,
    UnicodeSkip,
    Unicode,
    Bin,
    FontTable,
    ColorTable,
    Field,
    FieldInstruction,
    FieldResult,
    SkippedDestination,
    LeftOutDestination,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    Font,
    Foreground,
    Background,
    Plain,
    ParagraphDefaults,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    Paragraph,
    Character,
    Red,
    Green,
    Blue,
};

struct WordEntry
{
    std::string_view name;
    Word word;
    // Used only with Word::Character: the UTF-16 unit the word stands for.
    char16_t character = 0;
};

/// FNV-1a: control words are a few letters, where the library's hash costs more than the look-up.
struct WordHash
{
    std::size_t operator()(std::string_view name) const noexcept
    {
        // The cast below to an unsigned byte keeps a negative char from spreading its sign over
        // the hash; the 32-bit product wraps by definition.
        std::uint32_t hash = 2166136261u;
        for (const char c : name)
            hash = (hash ^ std::uint8_t(c)) * 16777619u;
        return hash;
    }
};

using WordTable = std::unordered_map<std::string_view, WordEntry, WordHash>;

// Built once, on first use, and then only read. The keys are views of string literals, which live
// as long as the program.
const WordTable& wordTable()
{
    static const WordTable table = [] {
        std::vector<WordEntry> t{
            {"ansi", Word::Ansi},
            {"mac", Word::Mac},
            {"pc", Word::Pc},
            {"pca", Word::Pca},
            {"ansicpg", Word::AnsiCodePage},
            {"deff", Word::DefaultFont},
            {"uc", Word::UnicodeSkip},
            {"u", Word::Unicode},
            {"bin", Word::Bin},
            {"fonttbl", Word::FontTable},
            {"colortbl", Word::ColorTable},
            {"field", Word::Field},
            {"fldinst", Word::FieldInstruction},
            {"fldrslt", Word::FieldResult},
            {"b", Word::Bold},
            {"i", Word::Italic},
            {"ulnone", Word::UnderlineNone},
            {"strike", Word::Strike},
            {"striked", Word::Strike},
            {"fs", Word::FontSize},
            {"f", Word::Font},
            {"cf", Word::Foreground},
            {"cb", Word::Background},
            {"highlight", Word::Background},
            {"chcbpat", Word::Background},
            {"plain", Word::Plain},
            {"pard", Word::ParagraphDefaults},
            {"ql", Word::AlignLeft},
            {"qc", Word::AlignCenter},
            {"qr", Word::AlignRight},
            {"qj", Word::AlignJustify},
            {"qd", Word::AlignJustify},
            {"par", Word::Paragraph},
            {"sect", Word::Paragraph},
            {"page", Word::Paragraph},
            {"row", Word::Paragraph},
            {"red", Word::Red},
            {"green", Word::Green},
            {"blue", Word::Blue},
            {"line", Word::Character, 0x2028},
            {"tab", Word::Character, u'\t'},
            {"cell", Word::Character, u'\t'},
            {"emdash", Word::Character, 0x2014},
            {"endash", Word::Character, 0x2013},
            {"bullet", Word::Character, 0x2022},
            {"lquote", Word::Character, 0x2018},
            {"rquote", Word::Character, 0x2019},
            {"ldblquote", Word::Character, 0x201C},
            {"rdblquote", Word::Character, 0x201D},
            {"emspace", Word::Character, u' '},
            {"enspace", Word::Character, u' '},
            {"qmspace", Word::Character, u' '},
            {"zwj", Word::Character, 0x200D},
            {"zwnj", Word::Character, 0x200C},
            {"zwbo", Word::Character, 0x200B},
            {"ltrmark", Word::Character, 0x200E},
            {"rtlmark", Word::Character, 0x200F},
        };
        // Every underline style underlines; \ulc (its colour) does not.
        for (std::string_view ul :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.push_back({ul, Word::Underline});
        // Destinations that hold no body text: tables, document properties and the like.
        for (std::string_view skipped : {"atnauthor", "atnid",        "author",
                                         "bkmkend",   "bkmkstart",    "buptim",
                                         "comment",   "creatim",      "datastore",
                                         "doccomm",   "docvar",       "falt",
                                         "filetbl",   "ftncn",        "ftnsep",
                                         "ftnsepc",   "generator",    "info",
                                         "keywords",  "latentstyles", "listoverridetable",
                                         "listtable", "operator",     "panose",
                                         "pgdsctbl",  "pn",           "printim",
                                         "private",   "revtbl",       "revtim",
                                         "rsidtbl",   "stylesheet",   "subject",
                                         "template",  "themedata",    "title",
                                         "userprops", "xmlnstbl"})
            t.push_back({skipped, Word::SkippedDestination});
        // Destinations that carry content the reader leaves out: pictures, objects, drawings,
        // footnotes, comments, headers and footers, index and contents entries.
        for (std::string_view leftOut :
             {"annotation", "do",      "footer",  "footerf", "footerl",    "footerr", "footnote",
              "header",     "headerf", "headerl", "headerr", "nonshppict", "object",  "objdata",
              "pict",       "shp",     "shpinst", "shppict", "tc",         "txe",     "xe"})
            t.push_back({leftOut, Word::LeftOutDestination});
        WordTable map;
        map.reserve(t.size());
        for (const WordEntry& entry : t)
            map.emplace(entry.name, entry);
        return map;
    }();
    return table;
}

// The match is exact and case-sensitive: \PAR is not \par. For an unknown word the entry's name
// views the caller's characters.
WordEntry lookUp(std::string_view name)
{
    const auto& table = wordTable();
    const auto it = table.find(name);
    return it != table.end() ? it->second : WordEntry{name, Word::Unknown};
}

// Character state as RTF numbers it: font, colours and link are indexes that resolve() looks up at
// the end. Text may thus come before the table it refers to, and copying a group stays cheap.
struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fontSize = rtfDefaultFontSize;
    int font = -1; // -1: the \deff font
    int foreground = -1;
    int background = -1;
    // Index into m_anchors; -1 outside a link.
    int anchor = -1;
    friend bool operator==(const CharProps&, const CharProps&) = default;
};

// State that ends with its brace. openGroup() copies it from the parent and closeGroup() drops it,
// so a change made here never reaches the parent.
struct Group
{
    CharProps chars;
    Destination destination = Destination::Body;
    RtfAlignment alignment = RtfAlignment::Left;
    quint8 unicodeSkip = 1;
    // Marks the group whose closing pops m_fields. It is not inherited, or an inner group would
    // pop the field too early.
    bool opensField = false;
    /// Within a table or the document's properties, where nothing is the document's content.
    bool outsideContent = false;
};

// A \field group in progress. Its instruction collects here until the first \fldrslt reads it;
// anchor stays -1 when it is no hyperlink.
struct Field
{
    QString instruction;
    bool resolved = false;
    int anchor = -1;
};

// A span whose numbers are not yet resolved; start counts UTF-16 units of m_text.
struct PendingSpan
{
    qsizetype start;
    CharProps chars;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1 marks a character that is no hex digit.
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

// Clamping in 64 bits comes before the cast, so no high bits are cut off: 1099511627776 with a
// high bound of 255 gives 255.
int clampParam(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

/// The target of a HYPERLINK field instruction, empty for other fields.
QString hyperlinkTarget(QStringView instruction)
{
    QStringView s = instruction.trimmed();
    const QLatin1StringView keyword("HYPERLINK");
    if (!s.startsWith(keyword, Qt::CaseInsensitive))
        return {};
    s = s.sliced(keyword.size());
    // The keyword must end here: a longer word that merely begins with it is another field.
    if (!s.isEmpty() && !s.front().isSpace() && s.front() != u'"')
        return {};
    QString target;
    QString fragment;
    bool haveTarget = false;
    bool nextIsFragment = false;
    bool skipNext = false;
    // Each turn takes one switch or one token. HYPERLINK "a.html" \l "b" sets the target to
    // a.html, then \l marks the next token as the fragment, and the result is a.html#b.
    while (true) {
        while (!s.isEmpty() && s.front().isSpace())
            s = s.sliced(1);
        if (s.isEmpty())
            break;
        if (s.front() == u'\\') {
            const QChar option = s.size() > 1 ? s[1] : QChar();
            s = s.sliced(std::min<qsizetype>(2, s.size()));
            // A new switch replaces what the one before it expected, so a switch without its
            // argument does not claim a later one's.
            nextIsFragment = option == u'l';
            // \o (tooltip) and \t (target frame) carry an argument that is not the address.
            skipNext = option == u'o' || option == u't';
            continue;
        }
        QStringView token;
        if (s.front() == u'"') {
            const qsizetype close = s.indexOf(u'"', 1);
            // Without a closing quote the token runs to the end. Otherwise close - 1 leaves out
            // both quotes: in "ab" close is 3 and the token has 2 characters.
            token = close < 0 ? s.sliced(1) : s.sliced(1, close - 1);
            s = close < 0 ? QStringView() : s.sliced(close + 1);
        } else {
            qsizetype end = 0;
            while (end < s.size() && !s[end].isSpace())
                ++end;
            token = s.first(end);
            s = s.sliced(end);
        }
        if (skipNext) {
            skipNext = false;
        } else if (nextIsFragment) {
            fragment = token.toString();
            nextIsFragment = false;
        } else if (!haveTarget) {
            // The first plain token is the address; later ones are passed over.
            target = token.toString();
            haveTarget = true;
        }
    }
    // With only \l "b" the target is empty and the link becomes #b.
    if (!fragment.isEmpty())
        target += QLatin1Char('#') + fragment;
    return RtfDocument::cleanAnchor(target);
}

// Reads one input in one pass. run() must return true before takeText() or takeDocument() is
// called, and then only one of them, once, since both move the results out. A negative maxChars
// selects the full document, zero or more selects text only. The input is held as a view, so its
// bytes must stay in place until run() returns.
class Parser
{
public:
    Parser(QByteArrayView in, const RtfReader::Limits& limits, qsizetype maxChars)
        : m_in(in)
        , m_limits(limits)
        , m_textOnly(maxChars >= 0)
        , m_maxChars(maxChars)
    {
        m_groups.reserve(16);
    }

    /// False when the input passes a limit.
    bool run()
    {
        // top() needs a group on the stack. rtfStart() lets in only input that begins with "{", so
        // the first turn opens one, and the loop returns as soon as the last one closes.
        const qsizetype n = m_in.size();
        while (m_pos < n && !m_stop) {
            switch (m_in[m_pos]) {
            case '{':
                ++m_pos;
                if (!openGroup())
                    return false;
                break;
            case '}':
                ++m_pos;
                closeGroup();
                // The outermost group is closed: the document ends here, and bytes after it are
                // not looked at.
                if (m_groups.empty())
                    return true;
                break;
            case '\\':
                ++m_pos;
                if (!controlWord())
                    return false;
                break;
            case '\r':
            case '\n':
                ++m_pos; // line breaks of the file are not text
                break;
            default:
                textRun();
            }
            // closeGroup() and textRun() return nothing, so a failure in them, such as a table
            // past its limit, shows only here.
            if (m_failed)
                return false;
        }
        // Unterminated: what was read counts.
        if (!m_groups.empty()) {
            // Reached also when m_stop ended the loop with groups still open. Held bytes go first
            // because they add text; the paragraph is measured last, over the finished text.
            flushBytes();
            resolvePendingHigh();
            finishParagraph();
        }
        return !m_failed;
    }

    // Text arrives in whole runs and can pass m_maxChars before the loop stops, so the surplus is
    // cut here. U+2028 and "\n" are one unit each, so the swap keeps the length.
    QString takeText()
    {
        if (m_text.size() > m_maxChars)
            m_text.truncate(m_maxChars);
        m_text.replace(QChar(0x2028), QLatin1Char('\n'));
        return std::move(m_text);
    }

    RtfDocument takeDocument()
    {
        RtfDocument document;
        document.paragraphs = std::move(m_paragraphs);
        document.spans.reserve(qsizetype(m_spans.size()));
        for (const PendingSpan& span : m_spans) {
            RtfCharFormat format = resolve(span.chars);
            // Different numbers can resolve to the same format, for instance \f0 and no font at
            // all when \deff is 0. Such neighbours are merged, so each span kept differs from the
            // one before it.
            if (!document.spans.isEmpty() && document.spans.back().format == format)
                continue;
            document.spans.append({span.start, std::move(format)});
        }
        document.text = std::move(m_text);
        document.leftOut = m_leftOut;
        return document;
    }

private:
    Group& top() { return m_groups.back(); }

    bool openGroup()
    {
        // Bytes held for the converter belong to the outer group, so they are written before the
        // new one is pushed.
        flushBytes();
        // Checked before the push: maxDepth groups may be open, and one more brace fails the read.
        if (int(m_groups.size()) >= m_limits.maxDepth) {
            m_failed = true;
            return false;
        }
        if (m_groups.empty()) {
            m_groups.push_back({});
        } else {
            if (m_ignorable) {
                // {\*{…}…}: the whole ignorable group goes.
                top().destination = Destination::Skip;
                m_ignorable = false;
            }
            // Copied only after the destination above may have changed, so that a skipped parent
            // gives a skipped child.
            Group inner = top();
            inner.opensField = false;
            m_groups.push_back(inner);
        }
        return true;
    }

    // Held bytes, a last font name and the last paragraph need the state of the closing group, so
    // all are dealt with before it is popped.
    void closeGroup()
    {
        flushBytes();
        m_ignorable = false;
        m_pendingFallback = 0;
        Group& group = top();
        if (group.destination == Destination::FontTable && !m_fontName.isEmpty())
            commitFont(); // an entry without its ";"
        // Groups inside this one have closed and popped their own fields, so the last field is the
        // one this group pushed.
        if (group.opensField && !m_fields.empty())
            m_fields.pop_back();
        if (m_groups.size() == 1) {
            resolvePendingHigh();
            finishParagraph();
        }
        m_groups.pop_back();
        // The parent's formatting applies again, so the next text has to be compared with the last
        // span.
        m_formatDirty = true;
    }

    // m_pos stands just past the backslash. A non-letter makes a control symbol; letters make a
    // word with an optional signed number and one optional space. False means the read has failed;
    // a backslash at the very end is ignored.
    bool controlWord()
    {
        const qsizetype n = m_in.size();
        if (m_pos >= n)
            return true;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return !m_failed;
        }
        const qsizetype start = m_pos;
        while (m_pos < n && isLetter(m_in[m_pos]))
            ++m_pos;
        const std::string_view name(m_in.data() + start, std::size_t(m_pos - start));
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // The hyphen is a sign only before a digit; in \par-x it stays in the input and is read as
        // text.
        if (m_pos + 1 < n && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < n && isDigit(m_in[m_pos])) {
            // Saturates: every use clamps.
            param = std::min<qint64>(param * 10 + (m_in[m_pos] - '0'), qint64(1) << 40);
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < n && m_in[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the word
        // No name in the table comes near 32 letters, so longer ones are unknown without being
        // hashed.
        handleWord(name.size() <= 32 ? lookUp(name) : WordEntry{name, Word::Unknown}, hasParam, param);
        return !m_failed;
    }

    void controlSymbol(char c)
    {
        const Destination destination = top().destination;
        // \'hh is one byte in the current code page. In \'e9 the digits give 14 * 16 + 9 = 233,
        // which in a table is entry 233 - 128 = 105. Without two hex digits only the \' is
        // consumed.
        if (c == '\'') {
            if (m_pos + 1 < m_in.size()) {
                const int hi = hexValue(m_in[m_pos]);
                const int lo = hexValue(m_in[m_pos + 1]);
                if (hi >= 0 && lo >= 0) {
                    m_pos += 2;
                    if (destination == Destination::Skip)
                        return;
                    // The whole \'hh counts as one fallback character.
                    if (m_pendingFallback > 0) {
                        --m_pendingFallback;
                        return;
                    }
                    const char byte = char(hi * 16 + lo);
                    textBytes(QByteArrayView(&byte, 1));
                }
            }
            return;
        }
        if (c == '*') {
            if (destination != Destination::Skip)
                m_ignorable = true;
            return;
        }
        // A symbol names no destination, so the group marked by \* is skipped.
        if (m_ignorable) {
            m_ignorable = false;
            flushBytes();
            top().destination = Destination::Skip;
            return;
        }
        if (destination == Destination::Skip)
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // An escaped brace or backslash is one character, in a fallback as in text.
            if (m_pendingFallback > 0) {
                --m_pendingFallback;
                return;
            }
            textBytes(QByteArrayView(&c, 1));
            break;
        case '~':
            putCharacter(0x00A0);
            break;
        case '_':
            putCharacter(0x2011);
            break;
        case '\n':
        case '\r':
            // A backslash right before a line break of the file acts as \par. Held bytes belong
            // before that break.
            flushBytes();
            paragraphBreak();
            break;
        default:
            break; // \- (optional hyphen), \:, \| and the like carry no text
        }
    }

    void handleWord(const WordEntry& entry, bool hasParam, qint64 param)
    {
        // Handled first, even in a skipped group: the data may hold braces and backslashes, which
        // would upset the group stack if they were parsed.
        if (entry.word == Word::Bin) {
            // Binary data is never text: skip exactly N bytes. Data that runs past the end is a
            // cut or damaged document, whose text after it is lost: it does not read.
            const qint64 length = hasParam ? std::max<qint64>(param, 0) : 0;
            if (length > m_in.size() - m_pos) {
                m_failed = true;
                return;
            }
            m_pos += qsizetype(length);
            return;
        }
        // The word may change the code page or the destination, so bytes read under the old state
        // are decoded first.
        flushBytes();
        // Seen also where its group is skipped already ({\*\shppict{\pict …}}); a picture
        // of a table (a list's picture bullet) is no content of the document.
        if (entry.word == Word::LeftOutDestination && !top().outsideContent)
            m_leftOut = true;
        // The outermost group is exempt here and in the destination cases below: a stray \info or
        // \fonttbl in it would otherwise hide the rest of the document.
        if (entry.word == Word::SkippedDestination && m_groups.size() > 1)
            top().outsideContent = true;
        // After \* only \fldinst is read; with another word, known or not, the group is skipped.
        if (m_ignorable) {
            m_ignorable = false;
            if (entry.word != Word::FieldInstruction) {
                top().destination = Destination::Skip;
                return;
            }
        }
        Group& group = top();
        if (group.destination == Destination::Skip)
            return;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        switch (entry.word) {
        case Word::Ansi:
            setCodePage(1252);
            break;
        case Word::Mac:
            setCodePage(10000);
            break;
        case Word::Pc:
            setCodePage(437);
            break;
        case Word::Pca:
            setCodePage(850);
            break;
        case Word::AnsiCodePage:
            if (hasParam)
                setCodePage(param);
            break;
        case Word::DefaultFont:
            if (hasParam)
                m_defaultFont = clampParam(param, 0, std::numeric_limits<int>::max());
            break;
        case Word::UnicodeSkip:
            if (hasParam)
                group.unicodeSkip = quint8(clampParam(param, 0, maxUnicodeSkip));
            break;
        case Word::Unicode:
            if (hasParam) {
                unicode(param);
                m_pendingFallback = group.unicodeSkip;
            }
            break;
        case Word::FontTable:
            if (m_groups.size() > 1) {
                group.destination = Destination::FontTable;
                group.outsideContent = true;
                // No entry has begun: commitFont() drops a name that comes before the first \f.
                m_fontNumber = -1;
                m_fontName.clear();
            }
            break;
        case Word::ColorTable:
            if (m_groups.size() > 1) {
                group.destination = Destination::ColorTable;
                group.outsideContent = true;
                resetColor();
            }
            break;
        case Word::Field:
            // A second \field in the same group pushes nothing, so the single pop at its closing
            // brace keeps m_fields balanced.
            if (m_groups.size() > 1 && !group.opensField) {
                m_fields.push_back({});
                group.opensField = true;
            }
            break;
        case Word::FieldInstruction:
            // An instruction outside a field has nowhere to go and is skipped, so that it does not
            // show up as body text.
            group.destination =
                m_fields.empty() || m_groups.size() == 1 ? Destination::Skip : Destination::FieldInstruction;
            break;
        case Word::FieldResult:
            fieldResult(group);
            break;
        case Word::SkippedDestination:
        case Word::LeftOutDestination:
            if (m_groups.size() > 1)
                group.destination = Destination::Skip;
            break;
        case Word::Bold:
            setChars(group.chars.bold, on);
            break;
        case Word::Italic:
            setChars(group.chars.italic, on);
            break;
        case Word::Underline:
            setChars(group.chars.underline, on);
            break;
        case Word::UnderlineNone:
            setChars(group.chars.underline, false);
            break;
        case Word::Strike:
            setChars(group.chars.strike, on);
            break;
        case Word::FontSize:
            // \fs0 becomes 2 and \fs5000 becomes 1000; without a number the size goes back to 24.
            setChars(group.chars.fontSize,
                     hasParam ? clampParam(param, RtfCharFormat::minFontSize, RtfCharFormat::maxFontSize)
                              : rtfDefaultFontSize);
            break;
        case Word::Font:
            // In the font table \f starts an entry, elsewhere it picks one. A name still open is
            // stored first, under its own number.
            if (group.destination == Destination::FontTable) {
                if (!m_fontName.isEmpty())
                    commitFont();
                m_fontNumber = hasParam ? clampParam(param, 0, std::numeric_limits<int>::max()) : -1;
                m_fontName.clear();
            } else if (hasParam) {
                setChars(group.chars.font, clampParam(param, 0, std::numeric_limits<int>::max()));
            }
            break;
        case Word::Foreground:
            // The table holds at most maxTableEntries colours, so an index clamped to that number
            // is out of range and resolves to no colour.
            setChars(group.chars.foreground, hasParam ? clampParam(param, 0, m_limits.maxTableEntries) : -1);
            break;
        case Word::Background:
            setChars(group.chars.background, hasParam ? clampParam(param, 0, m_limits.maxTableEntries) : -1);
            break;
        case Word::Plain: {
            CharProps plain;
            plain.anchor = group.chars.anchor; // a link is not character formatting
            setChars(group.chars, plain);
            break;
        }
        case Word::ParagraphDefaults:
            group.alignment = RtfAlignment::Left;
            break;
        case Word::AlignLeft:
            group.alignment = RtfAlignment::Left;
            break;
        case Word::AlignCenter:
            group.alignment = RtfAlignment::Center;
            break;
        case Word::AlignRight:
            group.alignment = RtfAlignment::Right;
            break;
        case Word::AlignJustify:
            group.alignment = RtfAlignment::Justify;
            break;
        case Word::Paragraph:
            paragraphBreak();
            break;
        case Word::Character:
            putCharacter(entry.character);
            break;
        case Word::Red:
            setComponent(m_red, hasParam, param);
            break;
        case Word::Green:
            setComponent(m_green, hasParam, param);
            break;
        case Word::Blue:
            setComponent(m_blue, hasParam, param);
            break;
        case Word::Unknown:
        case Word::Bin:
            break;
        }
    }

    // Only a real change marks the format dirty. T is deduced from both arguments, so value must
    // have exactly the field's type.
    template <typename T> void setChars(T& field, const T& value)
    {
        if (!(field == value)) {
            field = value;
            m_formatDirty = true;
        }
    }

    // Sends the group's text to the body and, for a hyperlink, ties it to the field's anchor. The
    // instruction is parsed at the first result only; a further \fldrslt of the same field reuses
    // the index.
    void fieldResult(Group& group)
    {
        if (group.destination != Destination::Body && group.destination != Destination::FieldInstruction)
            return;
        group.destination = Destination::Body;
        if (m_fields.empty())
            return;
        Field& field = m_fields.back();
        if (!field.resolved) {
            field.resolved = true;
            QString target = hyperlinkTarget(field.instruction);
            field.instruction.clear();
            if (!target.isEmpty()) {
                field.anchor = int(m_anchors.size());
                m_anchors.push_back(std::move(target));
            }
        }
        if (field.anchor >= 0)
            setChars(group.chars.anchor, field.anchor);
    }

    // Setting even one component marks the entry as a real colour, so \red0 alone is black and not
    // the default colour.
    void setComponent(int& component, bool hasParam, qint64 param)
    {
        if (top().destination != Destination::ColorTable)
            return;
        component = hasParam ? clampParam(param, 0, 255) : 0;
        m_colorSet = true;
    }

    void resetColor()
    {
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
    }

    // Runs at each ";" of the colour table. In \colortbl;\red255; the first ";" stores an empty
    // entry 0 and the second stores red as entry 1, so \cf1 is red and \cf0 the default. A table
    // past maxTableEntries fails the read.
    void commitColor()
    {
        if (qsizetype(m_colors.size()) >= m_limits.maxTableEntries) {
            m_failed = true;
            return;
        }
        m_colors.push_back(m_colorSet ? std::optional<QRgb>(qRgb(m_red, m_green, m_blue)) : std::nullopt);
        resetColor();
    }

    // Stores the collected name under the current number. A number seen before is overwritten and
    // does not count against the limit; a name without a number is dropped.
    void commitFont()
    {
        if (m_fontNumber >= 0) {
            if (!m_fonts.contains(m_fontNumber) && qsizetype(m_fonts.size()) >= m_limits.maxTableEntries) {
                m_failed = true;
                return;
            }
            m_fonts.insert(m_fontNumber, RtfDocument::cleanFontName(m_fontName));
        }
        m_fontName.clear();
    }

    void setCodePage(qint64 page)
    {
        // Opening a converter is costly: a document names its code page once or twice, so
        // a run of changes is cut short.
        if (page == m_codePage || m_codePageChanges >= maxCodePageChanges)
            return;
        m_codePage = page;
        ++m_codePageChanges;
        m_decoder.reset();
        if (page == 10000) {
            m_table = &RtfCodePages::macRoman();
            return;
        }
        // Set even where a converter is tried next, so that a table is ready if none opens.
        m_table = &RtfCodePages::windows1252();
        if (page == 1252)
            return;
        // Gives "windows-1251" for 1251 and "IBM437" for 437.
        const QByteArray name = page == 65001                ? QByteArray("UTF-8")
                                : page == 437 || page == 850 ? "IBM" + QByteArray::number(page)
                                                             : "windows-" + QByteArray::number(page);
        QStringDecoder decoder(name.constData());
        // An unknown page reads as cp1252: the common case, better than dropping characters.
        if (decoder.isValid())
            m_decoder.emplace(std::move(decoder));
    }

    /// Plain text bytes up to the next brace, backslash or line break.
    void textRun()
    {
        // run() has ruled out the stop characters for the first byte, so at least one byte is
        // taken and the parser moves on.
        const qsizetype start = m_pos;
        const qsizetype n = m_in.size();
        while (m_pos < n) {
            const char c = m_in[m_pos];
            if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
                break;
            ++m_pos;
        }
        // Text straight after \* names no destination either.
        if (m_ignorable) {
            m_ignorable = false;
            top().destination = Destination::Skip;
        }
        if (top().destination == Destination::Skip)
            return;
        QByteArrayView run = m_in.sliced(start, m_pos - start);
        if (m_pendingFallback > 0) {
            // The fallback is counted in bytes here, and the rest carries over: with 3 to skip and
            // a run of 2, one is left for the next run.
            const qsizetype skipped = std::min<qsizetype>(m_pendingFallback, run.size());
            run = run.sliced(skipped);
            m_pendingFallback -= int(skipped);
        }
        textBytes(run);
    }

    // With a converter the bytes are only collected, since a multi-byte character may be spread
    // over several \'hh; flushBytes() decodes them together. Without one, printable ASCII passes
    // in runs and other bytes go singly.
    void textBytes(QByteArrayView bytes)
    {
        if (m_decoder) {
            m_bytes.append(bytes);
            return;
        }
        qsizetype i = 0;
        const qsizetype n = bytes.size();
        while (i < n) {
            qsizetype j = i;
            // A byte from 0x80 up ends the run whether char is signed or not.
            while (j < n && ((bytes[j] >= 0x20 && bytes[j] < 0x7F) || bytes[j] == '\t'))
                ++j;
            if (j > i)
                putLatin1(QLatin1StringView(bytes.data() + i, j - i));
            if (j < n) {
                const auto byte = static_cast<unsigned char>(bytes[j]);
                // Byte 0x80 is entry 0 of the table. Control bytes pass unchanged, for putUnit()
                // to drop or turn into a line break.
                putUnit(byte < 0x80 ? char16_t(byte) : (*m_table)[byte - 0x80]);
                ++j;
            }
            i = j;
        }
    }

    // Must run while the group the bytes came from is still on top, because putUnit() writes to
    // the top group's destination. Without a converter nothing is held.
    void flushBytes()
    {
        if (m_bytes.isEmpty() || !m_decoder)
            return;
        const QString decoded = m_decoder->decode(m_bytes);
        m_bytes.clear();
        for (QChar c : decoded)
            putUnit(c.unicode());
    }

    // Units from 0x8000 up may be written as negative numbers: -10179 + 65536 = 55357 is 0xD83D,
    // and -8704 after it gives 0xDE00, which putUnit() joins into U+1F600. A number above 0xFFFF
    // is split into such a pair here, and one still out of range becomes U+FFFD.
    void unicode(qint64 value)
    {
        if (value < 0)
            value += 65536; // written as a signed 16-bit number
        if (value < 0 || value > 0x10FFFF) {
            putUnit(0xFFFD);
        } else if (value > 0xFFFF) {
            putUnit(QChar::highSurrogate(char32_t(value)));
            putUnit(QChar::lowSurrogate(char32_t(value)));
        } else {
            putUnit(char16_t(value));
        }
    }

    /// A character of a control word: it ends the fallback of a \uN.
    void putCharacter(char16_t c)
    {
        m_pendingFallback = 0;
        putUnit(c);
    }

    /// One UTF-16 unit of text: surrogate halves are joined, a lone half is U+FFFD.
    void putUnit(char16_t unit)
    {
        if (QChar::isHighSurrogate(unit)) {
            // Of two high halves in a row, the first can no longer be completed.
            resolvePendingHigh();
            m_pendingHigh = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit)) {
            if (m_pendingHigh == 0) {
                put(QChar(0xFFFD));
                return;
            }
            const std::array<QChar, 2> pair{QChar(m_pendingHigh), QChar(unit)};
            m_pendingHigh = 0;
            put(QStringView(pair.data(), 2));
            return;
        }
        // An ordinary unit ends the wait for a low half; the U+FFFD has to be written before it to
        // stand in the right place.
        resolvePendingHigh();
        switch (RtfDocument::classify(unit)) {
        case RtfDocument::CharClass::Dropped:
            return;
        case RtfDocument::CharClass::LineBreak:
            // Breaks become U+2028 here, so that "\n" in m_text marks the end of a paragraph and
            // nothing else.
            put(QChar(0x2028));
            return;
        case RtfDocument::CharClass::Text:
            put(QChar(unit));
            return;
        }
    }

    void resolvePendingHigh()
    {
        if (m_pendingHigh != 0) {
            m_pendingHigh = 0;
            put(QChar(0xFFFD));
        }
    }

    // Short cut for runs that textBytes() found to be printable ASCII and tabs, which need no
    // classify(). Other text has to go through putUnit().
    void putLatin1(QLatin1StringView text)
    {
        resolvePendingHigh();
        switch (top().destination) {
        case Destination::Body:
            appendBody(text);
            return;
        case Destination::FieldInstruction:
            if (!m_fields.empty())
                m_fields.back().instruction.append(text);
            return;
        case Destination::FontTable:
        case Destination::ColorTable:
            for (char c : text)
                putTableCharacter(QChar::fromLatin1(c));
            return;
        case Destination::Skip:
            return;
        }
    }

    void put(QChar c) { put(QStringView(&c, 1)); }

    void put(QStringView text)
    {
        switch (top().destination) {
        case Destination::Body:
            appendBody(text);
            return;
        case Destination::FieldInstruction:
            if (!m_fields.empty())
                m_fields.back().instruction.append(text);
            return;
        case Destination::FontTable:
        case Destination::ColorTable:
            for (QChar c : text)
                putTableCharacter(c);
            return;
        case Destination::Skip:
            return;
        }
    }

    // In the colour table only ";" counts, as the components come from control words. In the font
    // table the characters up to ";" form the name.
    void putTableCharacter(QChar c)
    {
        if (top().destination == Destination::ColorTable) {
            if (c == u';')
                commitColor();
        } else if (c == u';') {
            commitFont();
        } else {
            m_fontName.append(c);
        }
    }

    // The one place where m_text grows. In text-only mode no spans are kept, and m_stop ends the
    // loop in run(). Otherwise the span is marked before the append, as it starts at the present
    // length.
    template <typename Text> void appendBody(const Text& text)
    {
        if (m_textOnly) {
            m_text.append(text);
            if (m_text.size() >= m_maxChars)
                m_stop = true;
            return;
        }
        markSpan();
        m_text.append(text);
    }

    // Spans are made when text arrives, not when a word changes the format, so \b\b0 with no text
    // between leaves no span.
    void markSpan()
    {
        if (!m_formatDirty)
            return;
        m_formatDirty = false;
        const CharProps& chars = top().chars;
        if (!m_spans.empty() && m_spans.back().chars == chars)
            return;
        // A span without text yet is rewritten, so no two spans start at the same place.
        if (!m_spans.empty() && m_spans.back().start == m_text.size())
            m_spans.back().chars = chars;
        else
            m_spans.push_back({m_text.size(), chars});
    }

    // The paragraph is closed before "\n" is added, so its length leaves the break out. In ab\par
    // c the first paragraph has start 0 and length 2, the "\n" is at 2 and the next paragraph
    // starts at 3.
    void paragraphBreak()
    {
        if (top().destination != Destination::Body)
            return;
        resolvePendingHigh();
        m_pendingFallback = 0;
        finishParagraph();
        appendBody(QLatin1Char('\n'));
        m_paragraphStart = m_text.size();
    }

    // Records the alignment in force at the paragraph's end, so a \qc after some of its text still
    // centres the whole. It runs at the end of input too, so even a document without text gets one
    // paragraph.
    void finishParagraph()
    {
        if (m_textOnly)
            return;
        m_paragraphs.append({m_paragraphStart, m_text.size() - m_paragraphStart, top().alignment});
    }

    // Right only after run(), when the tables are complete. A font number missing from the table
    // gives an empty family, which is the default font.
    RtfCharFormat resolve(const CharProps& chars) const
    {
        RtfCharFormat format;
        format.bold = chars.bold;
        format.italic = chars.italic;
        format.underline = chars.underline;
        format.strike = chars.strike;
        format.fontSize = chars.fontSize;
        format.fontFamily = m_fonts.value(chars.font < 0 ? m_defaultFont : chars.font);
        format.foreground = color(chars.foreground);
        format.background = color(chars.background);
        if (chars.anchor >= 0 && chars.anchor < qsizetype(m_anchors.size()))
            format.anchor = m_anchors[std::size_t(chars.anchor)];
        return format;
    }

    // An index out of range and an entry without components both give no colour.
    std::optional<QRgb> color(int index) const
    {
        if (index < 0 || index >= qsizetype(m_colors.size()))
            return std::nullopt;
        return m_colors[std::size_t(index)];
    }

    QByteArrayView m_in;
    RtfReader::Limits m_limits;
    bool m_textOnly;
    qsizetype m_maxChars;
    qsizetype m_pos = 0;
    bool m_failed = false;
    // Enough text has been read in text-only mode: a normal end, unlike m_failed.
    bool m_stop = false;
    bool m_leftOut = false;

    std::vector<Group> m_groups;
    // \* was read, and what follows has yet to decide whether the group is skipped.
    bool m_ignorable = false;
    int m_pendingFallback = 0;
    // A high surrogate waiting for its low half; 0 when there is none.
    char16_t m_pendingHigh = 0;

    qint64 m_codePage = 1252;
    int m_codePageChanges = 0;
    // Never null, and read only while m_decoder is empty.
    const std::array<char16_t, 128>* m_table = &RtfCodePages::windows1252();
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_bytes;

    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_fontNumber = -1;
    QString m_fontName;
    std::vector<std::optional<QRgb>> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;
    // Open fields, the innermost last; \fldinst and \fldrslt act on the last.
    std::vector<Field> m_fields;
    // Nothing is removed while parsing, so the indexes in CharProps stay valid.
    std::vector<QString> m_anchors;

    QString m_text;
    std::vector<PendingSpan> m_spans;
    // Starts true, so that the first text makes a span at 0 even with default formatting.
    bool m_formatDirty = true;
    QList<RtfDocument::Paragraph> m_paragraphs;
    qsizetype m_paragraphStart = 0;
};

/// The bytes from the "{\rtf" start, or none.
std::optional<QByteArrayView> rtfStart(QByteArrayView rtf, const RtfReader::Limits& limits)
{
    if (rtf.size() > limits.maxBytes)
        return std::nullopt;
    // White space before the opening brace is let through; anything else there means the input is
    // not read as RTF.
    qsizetype start = 0;
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\n' || rtf[start] == '\r' || rtf[start] == '\t'))
        ++start;
    const QByteArrayView body = rtf.sliced(start);
    if (!body.startsWith("{\\rtf"))
        return std::nullopt;
    return body;
}

} // namespace

std::optional<RtfDocument> RtfReader::read(QByteArrayView rtf)
{
    return read(rtf, Limits{});
}

std::optional<RtfDocument> RtfReader::read(QByteArrayView rtf, const Limits& limits)
{
    const std::optional<QByteArrayView> body = rtfStart(rtf, limits);
    if (!body)
        return std::nullopt;
    // -1 selects the full document, with spans and paragraphs.
    Parser parser(*body, limits, -1);
    if (!parser.run())
        return std::nullopt;
    return parser.takeDocument();
}

std::optional<QString> RtfReader::plainText(QByteArrayView rtf, qsizetype maxChars)
{
    return plainText(rtf, maxChars, Limits{});
}

// The input is read only until enough text is collected, so damage further on does not make the
// result empty.
std::optional<QString> RtfReader::plainText(QByteArrayView rtf, qsizetype maxChars, const Limits& limits)
{
    const std::optional<QByteArrayView> body = rtfStart(rtf, limits);
    if (!body)
        return std::nullopt;
    // A negative count becomes 0 and gives an empty text; passed on unchanged, it would select the
    // full document.
    Parser parser(*body, limits, std::max<qsizetype>(maxChars, 0));
    if (!parser.run())
        return std::nullopt;
    return parser.takeText();
}

} // namespace marbletray
