/*
 * Checks that each symbol name the program draws is known to Symbols, has a glyph and gives a
 * proper image. The names come from a fixed list, the icon lists of LinkItem and a scan of src/.
 * The scan reads each source into a skeleton of equal length, learns from the skeletons which
 * parameters and struct members take a symbol, then judges each string literal by its spelling and
 * its place. The later tests cover the images themselves: tint, fallback, sizes, threads, and the
 * cache with its order of eviction.
 */
#include "platform/look/Symbols.h"
#include "model/LinkItem.h"
#include "model/LinkItemTables.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <thread>

using namespace marbletray;

namespace {

// Names drawn by the application outside the icon lists.
const QStringList extraNames{QStringLiteral("doc"),
                             QStringLiteral("folder"),
                             QStringLiteral("globe"),
                             QStringLiteral("ant.fill"),
                             QStringLiteral("externaldrive.connected.to.line.below.fill"),
                             QStringLiteral("chevron.right"),
                             QStringLiteral("power"),
                             QStringLiteral("trash"),
                             QStringLiteral("link"),
                             QStringLiteral("link.circle.fill"),
                             QStringLiteral("command"),
                             QStringLiteral("sparkle"),
                             QStringLiteral("doc.fill"),
                             QStringLiteral("keyboard"),
                             QStringLiteral("arrow.up.arrow.down.square"),
                             QStringLiteral("menubar.rectangle"),
                             QStringLiteral("square.grid.2x2"),
                             QStringLiteral("cup.and.saucer.fill"),
                             QStringLiteral("timer"),
                             QStringLiteral("slider.horizontal.3"),
                             QStringLiteral("stop.circle.fill"),
                             QStringLiteral("arrowtriangle.up.fill"),
                             QStringLiteral("doc.richtext"),
                             QStringLiteral("photo"),
                             QStringLiteral("doc.plaintext"),
                             QStringLiteral("doc.on.doc"),
                             QStringLiteral("doc.text"),
                             QStringLiteral("square.on.square"),
                             QStringLiteral("arrow.right.circle.fill"),
                             QStringLiteral("line.3.horizontal"),
                             QStringLiteral("chevron.up"),
                             QStringLiteral("chevron.down"),
                             QStringLiteral("arrow.left.to.line"),
                             QStringLiteral("arrow.right.to.line"),
                             QStringLiteral("arrow.right"),
                             QStringLiteral("arrow.uturn.left"),
                             QStringLiteral("folder.badge.questionmark"),
                             QStringLiteral("pencil"),
                             QStringLiteral("arrowtriangle.down.fill"),
                             QStringLiteral("exclamationmark.circle.fill"),
                             QStringLiteral("exclamationmark.triangle.fill"),
                             QStringLiteral("checkmark.circle.fill"),
                             QStringLiteral("plus"),
                             QStringLiteral("gearshape"),
                             QStringLiteral("list.clipboard"),
                             QStringLiteral("doc.on.clipboard"),
                             QStringLiteral("clock"),
                             QStringLiteral("calendar.badge.exclamationmark"),
                             QStringLiteral("wifi"),
                             QStringLiteral("sun.max.fill"),
                             QStringLiteral("sun.min.fill"),
                             QStringLiteral("moon.fill"),
                             QStringLiteral("cloud.sun.fill"),
                             QStringLiteral("cloud.moon.fill"),
                             QStringLiteral("cloud.fog.fill"),
                             QStringLiteral("cloud.drizzle.fill"),
                             QStringLiteral("cloud.rain.fill"),
                             QStringLiteral("cloud.heavyrain.fill"),
                             QStringLiteral("cloud.sleet.fill"),
                             QStringLiteral("cloud.snow.fill"),
                             QStringLiteral("cloud.bolt.rain.fill"),
                             QStringLiteral("info.circle"),
                             QStringLiteral("icloud"),
                             QStringLiteral("icloud.slash"),
                             QStringLiteral("archivebox"),
                             QStringLiteral("arrow.up.circle"),
                             QStringLiteral("arrow.down.circle"),
                             QStringLiteral("arrow.triangle.merge"),
                             QStringLiteral("square.and.arrow.up"),
                             QStringLiteral("square.and.arrow.down"),
                             QStringLiteral("paperplane.fill"),
                             QStringLiteral("cpu"),
                             QStringLiteral("circle")};

// ---- Symbol names written in the sources -------------------------------------------------
//
// A name is taken from src/ when it is
// - a dotted lower-case literal ("folder.badge.plus") that is no translation key, D-Bus name,
//   file name or file-system type;
// - a literal handed straight to a parameter that takes a symbol: a QString or char parameter
//   named symbol, symbolName, systemName, icon or iconName, or the first parameter `name` of
//   a function whose name speaks of symbols or glyphs (`Symbols::image(name, …)`);
// - a literal in a table row of a struct with a member `symbol` declared in the same file or
//   its header;
// - a literal returned by a function whose name speaks of symbols (`symbolName(kind)`).
namespace symbolScan {

// Positions count characters and hold for the file's text and its skeleton alike, since the
// skeleton replaces characters one for one and never changes length.
struct Literal
{
    qsizetype start = 0; // the opening quote
    qsizetype end = 0;   // past the closing quote
    // Taken from the original text, not the skeleton. In an ordinary literal an escape leaves only
    // its backslash here, so such a value can't pass for a symbol name, which has no backslash.
    QString value;
};

struct Source
{
    QString path;
    // Brackets, commas and semicolons left in here are code, so the searches below can count them
    // without being misled by comments or texts.
    QString skeleton; // comments blanked, literal contents replaced by 'x'
    QList<Literal> literals;
};

// Walks the text once, with one branch for each thing that can hide code: line comment, block
// comment, character literal, string literal. Each branch moves i past what it handled, so a quote
// inside a comment or a "//" inside a string is not taken for a start.
Source read(const QString& path)
{
    QFile file(path);
    // A file that can't be opened fails the running test but doesn't stop it; the scan goes on
    // with an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    Source source{path, text, {}};
    QString& s = source.skeleton;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == u'/' && i + 1 < s.size() && s.at(i + 1) == u'/') {
            // Stops in front of the line break, which stays, so that line numbers can be counted
            // in the skeleton.
            for (; i < s.size() && s.at(i) != u'\n'; ++i)
                s[i] = u' ';
        } else if (c == u'/' && i + 1 < s.size() && s.at(i + 1) == u'*') {
            for (; i < s.size() && !(s.at(i) == u'*' && i + 1 < s.size() && s.at(i + 1) == u'/'); ++i) {
                if (s.at(i) != u'\n')
                    s[i] = u' ';
            }
            // Blanks the closing star and slash, at which the loop above stopped.
            for (int k = 0; k < 2 && i < s.size(); ++k, ++i)
                s[i] = u' ';
        } else if (c == u'\'') {
            // A character literal ('"' among them).
            qsizetype j = i + 1;
            // A backslash takes the next character with it, so an escaped quote doesn't end the
            // literal.
            while (j < s.size() && s.at(j) != u'\'')
                j += s.at(j) == u'\\' ? 2 : 1;
            for (qsizetype k = i + 1; k < j && k < s.size(); ++k)
                s[k] = u'x';
            // j stands on the closing quote, so reading goes on behind it.
            i = j + 1;
        } else if (c == u'"') {
            // An R right before the quote marks a raw string. Backslashes mean nothing in it, and
            // only its own delimiter ends it.
            const bool raw = i > 0 && s.at(i - 1) == u'R';
            qsizetype j = i + 1;
            QString value;
            if (raw) {
                const qsizetype open = s.indexOf(u'(', j);
                // Between the quote and the bracket may stand a delimiter: for R"x(ab)x" the end
                // to look for is )x".
                const QString close = u')' + s.mid(j, open - j) + u'"';
                const qsizetype stop = s.indexOf(close, open);
                value = text.mid(open + 1, stop - open - 1);
                // Brings j to the closing quote, where the other branch leaves it too. For R"(ab)"
                // the end mark starts at 5 and is 2 long, so j is 6.
                j = stop + close.size() - 1;
            } else {
                while (j < s.size() && s.at(j) != u'"') {
                    value += text.at(j);
                    j += s.at(j) == u'\\' ? 2 : 1;
                }
            }
            // The quotes stay and the contents become x, except line breaks, which a raw string
            // may hold and the line count needs.
            for (qsizetype k = i + 1; k < j; ++k)
                s[k] = s.at(k) == u'\n' ? u'\n' : u'x';
            source.literals.append({i, j + 1, value});
            i = j + 1;
        } else {
            ++i;
        }
    }
    return source;
}

QList<Source> sources()
{
    QList<Source> result;
    QDirIterator it(QStringLiteral(MARBLETRAY_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The table itself names every symbol, and each ligature beside it.
        if (!path.endsWith(QLatin1String("/platform/look/Symbols.cpp")))
            result.append(read(path));
    }
    return result;
}

// The ids of the English table. Many look just like symbol names, "menu.noLinks" aside, so
// spelling alone can't tell them apart.
QSet<QString> translationKeys()
{
    QSet<QString> keys;
    QFile file(QStringLiteral(MARBLETRAY_SOURCE_DIR "/resources/translations/marbletray_en.ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // atEnd() is also true after a parse error, so a damaged file ends the loop instead of hanging
    // it.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("message"))
            keys.insert(xml.attributes().value(QLatin1String("id")).toString());
    }
    return keys;
}

bool speaksOfSymbols(const QString& function)
{
    // "symbol" and "glyph" count anywhere in the name, "image" only as the whole name: glyphFor
    // and image match, imageCount doesn't.
    static const QRegularExpression words(QStringLiteral("symbol|glyph|^image$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(function).hasMatch();
}

/// The parameters of `list` ("const QString& symbol, int size = 2"): type and name each.
QList<std::pair<QString, QString>> parameters(const QString& list)
{
    // A default value is cut off first, then the last word is the name and the rest the type: "int
    // size = 2" gives "int" and "size". One entry is made per comma-separated part, so an entry's
    // place in the list is the parameter's index. An empty list gives one entry with both strings
    // empty.
    QList<std::pair<QString, QString>> result;
    for (QString parameter : list.split(u',')) {
        parameter = parameter.section(u'=', 0, 0).trimmed();
        static const QRegularExpression last(QStringLiteral("(\\w+)\\s*$"));
        const QRegularExpressionMatch m = last.match(parameter);
        result.append({m.hasMatch() ? parameter.left(m.capturedStart()).trimmed() : QString(),
                       m.hasMatch() ? m.captured(1) : QString()});
    }
    return result;
}

// The type has to be a text first. That also drops ordinary calls, which look like declarations to
// the search: in draw(symbol) the word is taken as a name with an empty type.
bool isSymbolParameter(const QString& function, const std::pair<QString, QString>& parameter, int index)
{
    const auto& [type, name] = parameter;
    if (!type.contains(QLatin1String("QString")) && !type.contains(QLatin1String("char")))
        return false;
    static const QSet<QString> names{QStringLiteral("symbol"), QStringLiteral("symbolName"),
                                     QStringLiteral("systemName"), QStringLiteral("icon"),
                                     QStringLiteral("iconName")};
    // "name" is too common to count by itself, so it needs both the first place and a function
    // that speaks of symbols.
    return names.contains(name) || (index == 0 && name == QLatin1String("name") && speaksOfSymbols(function));
}

/// Function name → indexes of its symbol parameters, from every declaration in src/.
QHash<QString, QSet<int>> symbolParameters(const QList<Source>& all)
{
    // Keyed by the bare function name, without its class. Overloads and functions of the same name
    // in different classes share one set of indexes.
    QHash<QString, QSet<int>> result;
    static const QRegularExpression declaration(QStringLiteral("\\b([A-Za-z_]\\w*)\\s*\\(([^()]*)\\)"));
    for (const Source& source : all) {
        for (auto it = declaration.globalMatch(source.skeleton); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QList<std::pair<QString, QString>> list = parameters(m.captured(2));
            for (int i = 0; i < list.size(); ++i) {
                if (isSymbolParameter(m.captured(1), list.at(i), i))
                    result[m.captured(1)].insert(i);
            }
        }
    }
    return result;
}

/// Per struct with a member `symbol` in a file: its number of members and that member's place.
QList<std::pair<int, int>> symbolStructs(const Source& source)
{
    // A struct whose body holds braces or brackets is passed over, so a semicolon always parts two
    // members. "struct Row { QString id; QString symbol; int n; }" gives the pair 3 and 1.
    QList<std::pair<int, int>> result;
    static const QRegularExpression shape(QStringLiteral("struct\\s+\\w+\\s*\\{([^{}()]*)\\}"));
    for (auto it = shape.globalMatch(source.skeleton); it.hasNext();) {
        QStringList members = it.next().captured(1).split(u';');
        // The piece after the last semicolon is blank and would make the member count one too
        // high.
        members.removeIf([](const QString& m) { return m.trimmed().isEmpty(); });
        for (int i = 0; i < members.size(); ++i) {
            // A member reads like a parameter, type then name with perhaps a default, so the same
            // splitting serves.
            const auto parameter = parameters(members.at(i)).value(0);
            if (parameter.second == QLatin1String("symbol"))
                result.append({int(members.size()), i});
        }
    }
    return result;
}

// Gives the nearest position at or before i that isn't a space, or -1 when there is none; callers
// test for that.
qsizetype skipSpaceBack(const QString& s, qsizetype i)
{
    while (i >= 0 && s.at(i).isSpace())
        --i;
    return i;
}

// The counterpart going forward; it gives the size of s when only spaces are left.
qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// The word that ends at `end` or before the spaces in front of it. It is empty when another
// character, such as a bracket, stands there, or when `end` is -1.
QString identifierBefore(const QString& s, qsizetype end)
{
    qsizetype i = skipSpaceBack(s, end);
    const qsizetype last = i;
    while (i >= 0 && (s.at(i).isLetterOrNumber() || s.at(i) == u'_'))
        --i;
    return s.mid(i + 1, last - i);
}

/// Where a literal stands: the call or brace row around it and its place there.
struct Place
{
    QChar opener;   // '(' or '{', or nothing
    QString callee; // for '('
    int index = 0;  // argument or element index
    int count = 0;  // elements of a brace row
    bool returned = false;
    // With a wrapper such as QStringLiteral around the literal, this is where the wrapper's name
    // starts.
    qsizetype at = 0; // the start of the expression
};

// Steps out of a string wrapper if there is one, then walks back through the skeleton to the first
// bracket still open. The commas passed on the way give the index: in draw(p,
// QStringLiteral("trash"), 3) one comma is passed, so the callee is draw and the index 1.
Place placeOf(const QString& s, const Literal& literal)
{
    static const QSet<QString> wrappers{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                        QStringLiteral("QLatin1StringView"), QStringLiteral("fromLatin1"),
                                        QStringLiteral("fromUtf8")};
    qsizetype start = literal.start;
    qsizetype end = literal.end;
    const qsizetype before = skipSpaceBack(s, start - 1);
    if (before >= 0 && s.at(before) == u'(' && wrappers.contains(identifierBefore(s, before - 1))) {
        const qsizetype after = skipSpace(s, end);
        // Only a wrapper whose sole argument is the literal is stepped over. Otherwise the call
        // itself is the place looked at.
        if (after < s.size() && s.at(after) == u')') {
            start = before - identifierBefore(s, before - 1).size();
            // "QString::" is nine characters long. Left in, it would hide a `return` or an opening
            // bracket in front of QString::fromUtf8.
            if (s.mid(start - 9, 9) == QLatin1String("QString::"))
                start -= 9;
            end = after + 1;
        }
    }
    Place place;
    place.at = start;
    // True only when `return` stands right before the expression. It is set before the walk, so it
    // survives the early exits below.
    place.returned = identifierBefore(s, start - 1) == QLatin1String("return");
    // Going backwards, a closing bracket enters a group that is already complete and an opening
    // one leaves it. Commas inside such groups belong to other calls and aren't counted.
    int depth = 0;
    int commas = 0;
    qsizetype i = start - 1;
    for (; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == u')' || c == u'}' || c == u']') {
            ++depth;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == u',' && depth == 0) {
            ++commas;
        } else if (c == u';' && depth == 0) {
            // The statement starts here with no bracket open around the literal, so the opener
            // stays unset.
            return place;
        }
    }
    if (i < 0)
        return place;
    // i stands on the open bracket that holds the literal.
    place.opener = s.at(i);
    place.index = commas;
    if (place.opener == u'(') {
        place.callee = identifierBefore(s, i - 1);
    } else if (place.opener == u'{') {
        // A row is matched against a struct by its length too, so the elements are counted forward
        // from the brace to its partner. In {Kind::A, "trash", 4} two commas give a count of 3,
        // with the literal at index 1.
        int rowDepth = 0;
        int rowCommas = 0;
        for (qsizetype j = i + 1; j < s.size(); ++j) {
            const QChar c = s.at(j);
            if (c == u'(' || c == u'{' || c == u'[') {
                ++rowDepth;
            } else if (c == u')' || c == u'}' || c == u']') {
                // The check comes before the decrease: at depth 0 this bracket closes the row
                // itself, not a group within it.
                if (rowDepth-- == 0)
                    break;
            } else if (c == u',' && rowDepth == 0) {
                ++rowCommas;
            }
        }
        place.count = rowCommas + 1;
    }
    return place;
}

/// The name of the function whose body holds `at`, when a definition opens before it.
QString enclosingFunction(const QString& s, qsizetype at)
{
    // Matches a name, a parameter list without brackets in it, and an opening brace, with const or
    // override between if present. "if (x) {" has the same shape, which is why the keywords are
    // sorted out.
    static const QRegularExpression header(
        QStringLiteral("\\b([A-Za-z_]\\w*)\\s*\\([^;{}()]*\\)\\s*(?:const\\s*)?(?:override\\s*)?\\{"));
    static const QSet<QString> keywords{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                        QStringLiteral("switch"), QStringLiteral("catch")};
    QString name;
    // Later matches overwrite earlier ones, so the last definition opened before `at` remains.
    // Whether its body has been closed again isn't checked; the caller asks only about literals
    // after a `return`.
    for (auto it = header.globalMatch(s.left(at)); it.hasNext();) {
        const QString found = it.next().captured(1);
        if (!keywords.contains(found))
            name = found;
    }
    return name;
}

/// Every symbol name written in src/, with where it was found.
QMap<QString, QStringList> namesInSources()
{
    // The whole tree is read before anything is judged, since a function may be declared in one
    // file and called in another.
    const QList<Source> all = sources();
    const QSet<QString> keys = translationKeys();
    const QHash<QString, QSet<int>> takesSymbol = symbolParameters(all);
    // Needs at least one dot, so the spelling alone can suggest a symbol. The pattern below also
    // lets in single words such as "trash", which count only by their place.
    static const QRegularExpression dotted(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)+$"));
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)*$"));
    // Dotted literals that are something else.
    static const QRegularExpression notSymbol(
        QStringLiteral("^(com|org|net|io|fuse)\\.|\\.(desktop|socket|json|mtexport|png|svg|ts|qm)$"));
    // The tray icon's stored key "link.circle" names its symbol "link.circle.fill".
    static const QSet<QString> storedKeys{QStringLiteral("link.circle")};

    QMap<QString, QStringList> found;
    for (const Source& source : all) {
        // The path without its last suffix, so a .cpp and the .h beside it share one base and a
        // table row can be matched with a struct declared in either.
        const QString base = QFileInfo(source.path).path() + u'/' + QFileInfo(source.path).completeBaseName();
        QList<std::pair<int, int>> structs;
        for (const Source& other : all) {
            // The file itself is among them, so its own structs are collected here too.
            if (QFileInfo(other.path).path() + u'/' + QFileInfo(other.path).completeBaseName() == base)
                structs += symbolStructs(other);
        }
        for (const Literal& literal : source.literals) {
            const QString& value = literal.value;
            // Cheap tests first. A translation key is dropped here for good, even where it is
            // handed to a symbol parameter.
            if (!word.match(value).hasMatch() || keys.contains(value) || storedKeys.contains(value))
                continue;
            const Place place = placeOf(source.skeleton, literal);
            // The exclusions weaken only this test by spelling; a value they match can still count
            // by its place below.
            bool symbol = dotted.match(value).hasMatch() && !notSymbol.match(value).hasMatch();
            if (place.opener == u'(')
                symbol = symbol || takesSymbol.value(place.callee).contains(place.index);
            if (place.opener == u'{') {
                // Both numbers have to agree. For a struct with the pair 3 and 1, a row of three
                // elements counts with its second one, while a row of four doesn't.
                for (const auto& [count, index] : structs)
                    symbol = symbol || (count == place.count && index == place.index);
            }
            if (place.returned)
                symbol = symbol || speaksOfSymbols(enclosingFunction(source.skeleton, place.at));
            if (symbol) {
                // Line breaks before the literal plus one. This is right because the skeleton
                // keeps each line break of the file.
                const qsizetype line = source.skeleton.left(literal.start).count(u'\n') + 1;
                // Keeps the last two parts of the path, as in "look/Sentence.cpp:12", enough to
                // find the spot in a failure message.
                found[value] << QStringLiteral("%1:%2").arg(source.path.section(u'/', -2),
                                                            QString::number(line));
            }
        }
    }
    return found;
}

} // namespace symbolScan

// Joins the fixed list, the scan, the fallback and the three icon lists. The same name may come
// from several of them, so duplicates are removed at the end. Each call reads the source tree
// anew.
QStringList allSymbolNames()
{
    QStringList names = extraNames;
    names << symbolScan::namesInSources().keys();
    names << Symbols::fallbackName();
    for (const auto* list : {&LinkItem::groupIcons(), &LinkItem::networkIcons(), &LinkItem::noteIcons()}) {
        for (const IconEntry& entry : *list)
            names << entry.symbol;
    }
    names.removeDuplicates();
    return names;
}

struct Coverage
{
    int opaque = 0;    // pixels with any alpha
    int offColour = 0; // opaque pixels whose colour is not the tint
};

// Colours are compared only above half alpha, and with a margin of 8, because a premultiplied
// image rounds the colours of faint edge pixels. A green of 144 at alpha 10 is stored as 6 and
// comes back as 153, nine off without being wrongly drawn.
Coverage coverage(const QImage& image, const QColor& tint)
{
    Coverage result;
    // This format isn't premultiplied, so the colour read is the tint itself and not the tint
    // darkened by its alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++result.opaque;
            if (c.alpha() > 128 &&
                (std::abs(c.red() - tint.red()) > 8 || std::abs(c.green() - tint.green()) > 8 ||
                 std::abs(c.blue() - tint.blue()) > 8))
                ++result.offColour;
        }
    }
    return result;
}

// How many glyphs the icon font shapes `text` into (a ligature is one).
int glyphCount(const QString& family, const QString& text)
{
    QFont font(family);
    font.setPixelSize(24);
    // Without this Qt may take missing glyphs from another font, and the count would no longer
    // speak of the icon font alone.
    font.setStyleStrategy(QFont::NoFontMerging);
    QTextLayout layout(text, font);
    // Glyph runs exist only for lines that have been laid out, so one line is made before they are
    // asked for.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs)
        count += int(run.glyphIndexes().size());
    // Summed over the runs, as Qt may split one text into several.
    return count;
}

} // namespace

TEST(SymbolsTest, EveryNameTheApplicationUsesIsKnown)
{
    for (const QString& name : allSymbolNames()) {
        EXPECT_TRUE(Symbols::contains(name)) << name.toStdString();
        // Being listed isn't enough: an entry needs a glyph as well.
        EXPECT_FALSE(Symbols::glyphFor(name).isEmpty()) << name.toStdString();
    }
    EXPECT_FALSE(Symbols::contains(QStringLiteral("no.such.symbol")));
    // Names are matched with their case, so a capital letter makes an unknown name.
    EXPECT_FALSE(Symbols::contains(QStringLiteral("Folder.fill")));
    EXPECT_TRUE(Symbols::glyphFor(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(SymbolsTest, EveryNameInTheSourcesIsKnown)
{
    // Checked on known finds first: a scan that broke and found nothing would otherwise leave the
    // list of unknown names empty and pass.
    const QMap<QString, QStringList> names = symbolScan::namesInSources();
    // The scan sees each kind of use: a dotted name, a symbol parameter, a table row and a
    // function that returns a symbol.
    for (const char* seen : {"exclamationmark.triangle.fill", "trash", "gearshape", "cpu", "keyboard"})
        ASSERT_TRUE(names.contains(QString::fromLatin1(seen))) << seen;
    // Texts that only look like names stay out.
    for (const char* other : {"menu.noLinks", "com.fernak.marbletray", "marbletray.desktop", "red", "file"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(other))) << other;
    // Gathered rather than checked one by one, so a single failure lists each unknown name with
    // the places it is written.
    QStringList unknown;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (!Symbols::contains(it.key()))
            unknown << it.key() + QStringLiteral(" (") + it.value().join(QStringLiteral(", ")) + u')';
    }
    EXPECT_TRUE(unknown.isEmpty()) << "drawn as the \"?\" fallback: "
                                   << unknown.join(QStringLiteral("; ")).toStdString();
}

TEST(SymbolsTest, EveryLigatureIsOneGlyphOfTheIconFont)
{
    const QString path =
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    const int id = QFontDatabase::addApplicationFont(path);
    // A negative id means the file couldn't be loaded. The test is then skipped, not failed, as
    // the font belongs to the system.
    if (id < 0)
        GTEST_SKIP() << "the Material Icons font is not installed";
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    ASSERT_FALSE(family.isEmpty());
    // The check itself tells a ligature from plain text.
    EXPECT_GT(glyphCount(family, QStringLiteral("notaligature")), 1);
    // A ligature the font lacks is shaped letter by letter, so it shows as a count above 1.
    for (const QString& name : allSymbolNames())
        EXPECT_EQ(glyphCount(family, Symbols::glyphFor(name)), 1)
            << name.toStdString() << " -> " << Symbols::glyphFor(name).toStdString();
}

TEST(SymbolsTest, IconListsShowDifferentGlyphs)
{
    for (const auto* list : {&LinkItem::groupIcons(), &LinkItem::networkIcons(), &LinkItem::noteIcons()}) {
        // A set for each list, so the same glyph may appear in two lists but not twice in one,
        // where the user couldn't tell the entries apart.
        QSet<QString> glyphs;
        for (const IconEntry& entry : *list)
            glyphs.insert(Symbols::glyphFor(entry.symbol));
        EXPECT_EQ(glyphs.size(), qsizetype(list->size()));
    }
}

TEST(SymbolsTest, EverySymbolDrawsInItsTint)
{
    // Three different channel values, so swapped channels would show as a wrong colour.
    const QColor tint(0x20, 0x90, 0xE0);
    for (const QString& name : allSymbolNames()) {
        const QImage image = Symbols::image(name, 24, tint);
        // Stops at the first wrong size, since the pixel counts below rest on 24 by 24.
        ASSERT_EQ(image.size(), QSize(24, 24)) << name.toStdString();
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
        const Coverage c = coverage(image, tint);
        EXPECT_GT(c.opaque, 10) << name.toStdString();
        EXPECT_LT(c.opaque, 24 * 24) << name.toStdString() << " fills the whole square";
        EXPECT_EQ(c.offColour, 0) << name.toStdString();
    }
}

TEST(SymbolsTest, DifferentSymbolsLookDifferent)
{
    const QImage star = Symbols::image(QStringLiteral("star.fill"), 32, Qt::black);
    const QImage heart = Symbols::image(QStringLiteral("heart.fill"), 32, Qt::black);
    EXPECT_NE(star, heart);
    // Drawing the first name again after another one must give equal pixels, so the difference
    // above comes from the name.
    EXPECT_EQ(star, Symbols::image(QStringLiteral("star.fill"), 32, Qt::black));
}

TEST(SymbolsTest, UnknownNameDrawsTheNeutralFallback)
{
    const QImage unknown = Symbols::image(QStringLiteral("no.such.symbol"), 20, Qt::darkGray);
    EXPECT_GT(coverage(unknown, Qt::darkGray).opaque, 10);
    // The fallback is compared with its own name's image, so an unknown name gives exactly that
    // drawing. An empty name has to do the same.
    EXPECT_EQ(unknown, Symbols::image(Symbols::fallbackName(), 20, Qt::darkGray));
    const QImage empty = Symbols::image(QString(), 20, Qt::darkGray);
    EXPECT_EQ(empty, unknown);
}

TEST(SymbolsTest, DevicePixelRatioScalesThePixels)
{
    // The size is in logical units: 16 at a ratio of 2.0 gives 32 pixels a side, and the image
    // still reports 16 by 16 independent of the device.
    const QImage image = Symbols::image(QStringLiteral("folder.fill"), 16, Qt::red, 2.0);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_GT(coverage(image, Qt::red).opaque, 100);
}

TEST(SymbolsTest, OddSizesStillGiveAnImage)
{
    // Sizes below 1 are raised to 1, so the caller gets a one-pixel image and never a null one.
    for (const int size : {0, -5, 1}) {
        const QImage image = Symbols::image(QStringLiteral("star.fill"), size, Qt::red);
        EXPECT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(1, 1)) << size;
    }
    // A ratio that isn't a number leaves the size as asked, 10 by 10, as a ratio of 1 would.
    const QImage badRatio = Symbols::image(QStringLiteral("star.fill"), 10, Qt::red, qQNaN());
    EXPECT_EQ(badRatio.size(), QSize(10, 10));
}

TEST(SymbolsTest, DrawsTheSameOnWorkerThreads)
{
    const QImage expected = Symbols::image(QStringLiteral("cloud.fill"), 24, Qt::blue);
    // Sized before the threads start and not resized after, so each thread writes to its own
    // element and no element moves.
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&results, i] { results[i] = Symbols::image(QStringLiteral("cloud.fill"), 24, Qt::blue); });
    // The results may be read only after all threads have ended, and a std::thread destroyed
    // without a join ends the program.
    for (std::thread& t : threads)
        t.join();
    for (const QImage& image : results)
        EXPECT_EQ(image, expected);
}

TEST(SymbolsTest, TheSameArgumentsGiveTheImageDrawnBefore)
{
    const QColor tint(0x30, 0x60, 0x90);
    const QImage first = Symbols::image(QStringLiteral("bolt.fill"), 22, tint, 2.0);
    const QImage again = Symbols::image(QStringLiteral("bolt.fill"), 22, tint, 2.0);
    EXPECT_EQ(again, first);
    // Shared, not drawn again.
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    // Any argument that changes the drawing gives another image.
    const QImage others[] = {
        Symbols::image(QStringLiteral("star.fill"), 22, tint, 2.0),
        Symbols::image(QStringLiteral("bolt.fill"), 23, tint, 2.0),
        Symbols::image(QStringLiteral("bolt.fill"), 22, Qt::red, 2.0),
        Symbols::image(QStringLiteral("bolt.fill"), 22, tint, 1.0),
    };
    for (const QImage& other : others)
        EXPECT_NE(other.cacheKey(), first.cacheKey());
    // 22 at a ratio of 1.0 is 22 pixels, where the first image has 44.
    EXPECT_EQ(others[3].size(), QSize(22, 22));

    // A caller that paints into its image changes its own copy only.
    QImage painted = Symbols::image(QStringLiteral("bolt.fill"), 22, tint, 2.0);
    // QImage shares its pixels until one holder writes; fill() detaches this copy first, so the
    // cached image keeps its drawing.
    painted.fill(Qt::green);
    EXPECT_EQ(Symbols::image(QStringLiteral("bolt.fill"), 22, tint, 2.0), first);
}

TEST(SymbolsTest, TheLeastRecentlyUsedImageIsDrawnAgain)
{
    // Size 9 is used by no other test here, so these entries start out new, whatever the cache
    // held before.
    const QImage kept = Symbols::image(QStringLiteral("flag.fill"), 9, Qt::black);
    const QImage dropped = Symbols::image(QStringLiteral("tag.fill"), 9, Qt::black);
    // Enough other images to push one out, the first one used again on the way.
    for (int i = 0; i < Symbols::imageCacheCapacity - 1; ++i) {
        // Each i gives its own colour and so its own entry. With flag and tag that makes capacity
        // + 1 images, one too many: for a capacity of 100, 99 stars and the two others.
        Symbols::image(QStringLiteral("star.fill"), 9, QColor(i % 256, i / 256, 1));
        // Asked for again halfway, flag becomes newer than tag, which is then the oldest and the
        // one to go.
        if (i == Symbols::imageCacheCapacity / 2)
            Symbols::image(QStringLiteral("flag.fill"), 9, Qt::black);
    }
    // The same cache key proves the image was kept; equal pixels would also follow from drawing it
    // anew.
    EXPECT_EQ(Symbols::image(QStringLiteral("flag.fill"), 9, Qt::black).cacheKey(), kept.cacheKey());
    const QImage redrawn = Symbols::image(QStringLiteral("tag.fill"), 9, Qt::black);
    // A new key with equal pixels: the image was dropped and drawn again, with the same result.
    EXPECT_NE(redrawn.cacheKey(), dropped.cacheKey());
    EXPECT_EQ(redrawn, dropped);
}
