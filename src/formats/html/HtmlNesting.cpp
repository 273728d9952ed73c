#include "formats/html/HtmlNesting.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace marbletray::HtmlNesting {
namespace {

/// What Qt's reader makes of an element by its name, where that decides where the element goes
/// or whether it stays open.
enum class Kind
{
    Other,
    /// Never holds anything: img, hr, br, meta.
    Empty,
    Paragraph,
    ListItem,
    Cell,
    Row,
    /// thead, tbody, tfoot.
    Section,
    Caption,
    Table,
    Term,
    Definition,
    DefinitionList,
    /// body, and qt, which Qt reads as body.
    Body,
    Head,
};

Kind kindOf(const QString& name)
{
    static constexpr std::pair<const char*, Kind> kinds[] = {
        {"img", Kind::Empty},       {"hr", Kind::Empty},          {"br", Kind::Empty},
        {"meta", Kind::Empty},      {"p", Kind::Paragraph},       {"li", Kind::ListItem},
        {"td", Kind::Cell},         {"th", Kind::Cell},           {"tr", Kind::Row},
        {"thead", Kind::Section},   {"tbody", Kind::Section},     {"tfoot", Kind::Section},
        {"caption", Kind::Caption}, {"table", Kind::Table},       {"dt", Kind::Term},
        {"dd", Kind::Definition},   {"dl", Kind::DefinitionList}, {"body", Kind::Body},
        {"qt", Kind::Body},         {"head", Kind::Head},
    };
    for (const auto& [known, kind] : kinds) {
        if (name == QLatin1StringView(known)) {
            return kind;
        }
    }
    return Kind::Other;
}

/// A word of a tag as Qt's reader reads it: its text as written, and whether that is the word
/// (no character reference in it, which Qt resolves).
struct Word
{
    QStringView raw;
    bool exact = true;
};

/// An element the scan holds open. `sure`: Qt's reader certainly holds it open too; else it
/// may have closed it by a rule the scan cannot decide (a style, a name with a character
/// reference), and no end tag is taken to close it. `named`: its name is known.
struct Open
{
    QString tag;
    Kind kind = Kind::Other;
    bool sure = true;
    bool named = true;
};

class Scan
{
public:
    Scan(QStringView html, int stopPast)
        : m_html(html)
        , m_stopPast(stopPast)
    {}

    int run()
    {
        while (!past()) {
            const qsizetype open = m_html.indexOf(u'<', m_pos);
            if (open < 0) {
                break;
            }
            m_pos = open + 1;
            tag();
        }
        return m_depth;
    }

private:
    // ---- Reading, as Qt's reader reads ------------------------------------------------------

    bool at(char16_t c, qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_html.size() && m_html.at(m_pos + ahead) == c;
    }

    void eatSpace()
    {
        while (m_pos < m_html.size() && m_html.at(m_pos).isSpace() &&
               m_html.at(m_pos) != QChar::ParagraphSeparator) {
            ++m_pos;
        }
    }

    /// From just past '<'.
    void tag()
    {
        eatSpace();
        if (at(u'!')) {
            ++m_pos;
            if (at(u'-') && at(u'-', 1)) {
                const qsizetype end = m_html.indexOf(u"-->", m_pos + 2);
                m_pos = end >= 0 ? end + 3 : m_html.size();
            } else {
                skipPast(u'>');
            }
            return;
        }
        if (at(u'/')) {
            ++m_pos;
            const Word name = word();
            skipPast(u'>');
            ended(name);
            return;
        }
        const Word name = word();
        if (m_pos < m_html.size() && m_html.at(m_pos).isSpace()) {
            attributes();
        }
        bool closed = false;
        while (m_pos < m_html.size() && m_html.at(m_pos) != u'>') {
            closed = closed || m_html.at(m_pos) == u'/';
            ++m_pos;
        }
        ++m_pos;
        opened(name, closed);
    }

    void skipPast(char16_t c)
    {
        while (m_pos < m_html.size()) {
            if (m_html.at(m_pos++) == c) {
                return;
            }
        }
    }

    /// A name or a value: quoted, or up to a space, '<', '=', '>' or "/>". A character
    /// reference Qt resolves in it never holds one of those, so it ends where Qt's does.
    Word word()
    {
        const qsizetype size = m_html.size();
        if (at(u'"')) {
            const qsizetype start = ++m_pos;
            qsizetype end = m_html.indexOf(u'"', start);
            end = end < 0 ? size : end;
            m_pos = std::min(end + 1, size);
            const QStringView raw = m_html.sliced(start, end - start);
            return Word{raw, !raw.contains(u'&')};
        }
        if (at(u'\'')) {
            // No references in single quotes; a quote after a backslash does not end it.
            const qsizetype start = ++m_pos;
            qsizetype end = size;
            while (m_pos < size) {
                const QChar c = m_html.at(m_pos++);
                if (c == u'\'' && m_html.at(m_pos - 2) != u'\\') {
                    end = m_pos - 1;
                    break;
                }
            }
            return Word{m_html.sliced(start, end - start), true};
        }
        const qsizetype start = m_pos;
        while (m_pos < size) {
            const QChar c = m_html.at(m_pos++);
            if (c == u'>' || (c == u'/' && at(u'>')) || c == u'<' || c == u'=' || c.isSpace()) {
                --m_pos;
                break;
            }
        }
        const QStringView raw = m_html.sliced(start, m_pos - start);
        return Word{raw, !raw.contains(u'&')};
    }

    void attributes()
    {
        while (m_pos < m_html.size()) {
            eatSpace();
            if (at(u'>') || at(u'/')) {
                return;
            }
            if (word().raw.isEmpty()) {
                return;
            }
            eatSpace();
            if (at(u'=')) {
                ++m_pos;
                eatSpace();
                word();
            }
        }
    }

    // ---- The elements open --------------------------------------------------------------------

    bool past() const { return m_depth > m_stopPast || m_pos >= m_html.size(); }

    /// Whether `open` may be one of `kinds` for Qt.
    static bool mayBe(const Open& open, std::initializer_list<Kind> kinds)
    {
        return !open.named || std::find(kinds.begin(), kinds.end(), open.kind) != kinds.end();
    }

    /// The nearest open element that may be one of `kinds`.
    std::optional<size_t> nearest(std::initializer_list<Kind> kinds) const
    {
        for (size_t i = m_open.size(); i-- > 0;) {
            if (mayBe(m_open[i], kinds)) {
                return i;
            }
        }
        return std::nullopt;
    }

    /// The farthest one.
    std::optional<size_t> farthest(std::initializer_list<Kind> kinds) const
    {
        for (size_t i = 0; i < m_open.size(); ++i) {
            if (mayBe(m_open[i], kinds)) {
                return i;
            }
        }
        return std::nullopt;
    }

    /// The innermost element Qt certainly holds open: Qt's innermost is that one or one inside.
    std::optional<size_t> innermostSure() const
    {
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i].sure) {
                return i;
            }
        }
        return std::nullopt;
    }

    bool certainlyOpen(Kind kind) const
    {
        return std::any_of(m_open.begin(), m_open.end(),
                           [kind](const Open& open) { return open.sure && open.named && open.kind == kind; });
    }

    /// Whether `index` is known for Qt, and everything inside it open as here: then Qt's
    /// innermost element is the innermost here.
    bool knownFrom(size_t index) const
    {
        return std::all_of(m_open.begin() + qsizetype(index), m_open.end(),
                           [](const Open& open) { return open.sure && open.named; });
    }

    /// Qt may have closed the elements from `index` inward.
    void unsureFrom(size_t index)
    {
        for (size_t i = index; i < m_open.size(); ++i) {
            m_open[i].sure = false;
        }
    }

    void closeFrom(size_t index) { m_open.resize(std::min(index, m_open.size())); }

    void push(Open open)
    {
        m_open.push_back(std::move(open));
        m_depth = std::max(m_depth, int(m_open.size()));
    }

    /// An element that Qt's reader puts in the nearest one of `within` open, closing what lies
    /// inside that, or with none open at the top, closing everything.
    void placeWithin(std::initializer_list<Kind> within)
    {
        const std::optional<size_t> nearestOne = nearest(within);
        if (nearestOne && knownFrom(*nearestOne)) {
            closeFrom(*nearestOne + 1);
            return;
        }
        const bool someOpen =
            std::any_of(within.begin(), within.end(), [this](Kind k) { return certainlyOpen(k); });
        const std::optional<size_t> farthestOne = farthest(within);
        unsureFrom(someOpen && farthestOne ? *farthestOne + 1 : 0);
    }

    /// A table (and a row, for a cell) that Qt's reader opens around a row or a cell found
    /// outside one: certainly where none may be open, perhaps where only unsure ones are.
    void openAround(Kind needed, bool row)
    {
        if (certainlyOpen(needed)) {
            return;
        }
        const bool certain = !nearest({needed});
        push(Open{QStringLiteral("table"), Kind::Table, certain, true});
        if (row) {
            push(Open{QStringLiteral("tr"), Kind::Row, certain, true});
        }
    }

    void opened(const Word& word, bool closed)
    {
        if (!word.exact) {
            // Known only once its references are resolved: any element, closing anything,
            // opening a table and a row around itself.
            unsureFrom(0);
            push(Open{QStringLiteral("table"), Kind::Table, false, true});
            push(Open{QStringLiteral("tr"), Kind::Row, false, true});
            push(Open{QString(), Kind::Other, false, false});
            return;
        }
        QString name = word.raw.toString().toLower();
        if (name.isEmpty()) {
            // Qt reads it as text.
            return;
        }
        const Kind kind = kindOf(name);
        switch (kind) {
        case Kind::Cell: {
            const std::optional<size_t> row = nearest({Kind::Row});
            if (row && knownFrom(*row)) {
                closeFrom(*row + 1);
            } else {
                if (const std::optional<size_t> farthestRow = farthest({Kind::Row})) {
                    unsureFrom(*farthestRow + 1);
                }
                openAround(Kind::Row, true);
            }
            break;
        }
        case Kind::Row:
            if (!certainlyOpen(Kind::Table)) {
                if (const std::optional<size_t> farthestOne = farthest({Kind::Table, Kind::Section})) {
                    unsureFrom(*farthestOne + 1);
                }
                openAround(Kind::Table, false);
            } else {
                placeWithin({Kind::Table, Kind::Section});
            }
            break;
        case Kind::Section:
        case Kind::Caption:
            placeWithin({Kind::Table});
            break;
        case Kind::Definition:
            placeWithin({Kind::Term, Kind::DefinitionList});
            break;
        case Kind::Term:
            placeWithin({Kind::DefinitionList});
            break;
        case Kind::ListItem:
            // Closes the element it is in when that is a list item.
            if (!m_open.empty() && knownFrom(m_open.size() - 1) && m_open.back().kind == Kind::ListItem) {
                closeFrom(m_open.size() - 1);
            } else if (const std::optional<size_t> inner = innermostSure();
                       inner && m_open[*inner].kind == Kind::ListItem) {
                unsureFrom(*inner);
            }
            break;
        case Kind::Paragraph:
            // Closes the paragraph it is in, and one it is in through elements that styles may
            // make inline.
            if (!m_open.empty() && knownFrom(m_open.size() - 1) && m_open.back().kind == Kind::Paragraph) {
                closeFrom(m_open.size() - 1);
            }
            if (const std::optional<size_t> farthestOne = farthest({Kind::Paragraph})) {
                unsureFrom(*farthestOne);
            }
            break;
        case Kind::Body:
            if (m_open.empty() || !knownFrom(m_open.size() - 1) || m_open.back().kind == Kind::Head) {
                if (const std::optional<size_t> farthestOne = farthest({Kind::Head})) {
                    unsureFrom(*farthestOne);
                }
            }
            break;
        default:
            break;
        }
        if (kind == Kind::Empty || closed) {
            // In the text for a moment, as deep as one kept open.
            m_depth = std::max(m_depth, int(m_open.size()) + 1);
            if (kind == Kind::Empty) {
                m_lastEmpty = LastEmpty{std::move(name), m_open.size()};
            }
        } else {
            push(Open{std::move(name), kind, true, true});
        }
    }

    void ended(const Word& word)
    {
        if (!word.exact) {
            unsureFrom(0);
            return;
        }
        const QString name = word.raw.toString().toLower().trimmed();
        if (name.isEmpty()) {
            return;
        }
        if (kindOf(name) == Kind::Empty) {
            // Qt's reader takes it to end the element opened right after the last such
            // element, when nothing has come into that one since.
            if (m_lastEmpty && m_lastEmpty->tag == name && m_open.size() == m_lastEmpty->at + 1) {
                unsureFrom(m_lastEmpty->at);
            }
            return;
        }
        const auto mayBeNamed = [&name](const Open& open) { return !open.named || open.tag == name; };
        for (size_t i = m_open.size(); i-- > 0;) {
            if (!mayBeNamed(m_open[i])) {
                continue;
            }
            if (m_open[i].named && m_open[i].sure) {
                closeFrom(i);
                return;
            }
            // Qt ends the nearest it holds open, which may be any of these.
            for (size_t j = 0; j <= i; ++j) {
                if (mayBeNamed(m_open[j])) {
                    unsureFrom(j);
                    return;
                }
            }
        }
    }

    /// The last element that holds nothing, and where the next element opened goes.
    struct LastEmpty
    {
        QString tag;
        size_t at = 0;
    };

    QStringView m_html;
    int m_stopPast;
    std::optional<LastEmpty> m_lastEmpty;
    qsizetype m_pos = 0;
    std::vector<Open> m_open;
    int m_depth = 0;
};

} // namespace

int depth(QStringView html, int stopPast)
{
    return Scan(html, stopPast).run();
}

} // namespace marbletray::HtmlNesting
