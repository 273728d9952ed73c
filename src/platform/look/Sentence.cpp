/*
 * Builds translated sentences and lists around names and numbers. Values are prepared first, names
 * by way of `PlainText::name`, and `filled` then sets them into the text in one pass over its
 * placeholders. Since inserted values are not scanned again, a name containing "%1" stays as it
 * is.
 */
#include "platform/look/Sentence.h"

#include "platform/look/PlainText.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

namespace marbletray {
namespace {

/// One "%1"…"%99" (or "%L1"…) of a text: where it stands and its number.
struct Placeholder
{
    qsizetype at = 0;
    qsizetype length = 0;
    int number = 0;
    bool localized = false;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The placeholders of `text`, read as `QString::arg` reads them.
std::vector<Placeholder> placeholders(const QString& text)
{
    std::vector<Placeholder> found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%')) {
            continue;
        }
        qsizetype j = i + 1;
        const bool localized = j < text.size() && text.at(j) == QLatin1Char('L');
        if (localized) {
            ++j;
        }
        if (j >= text.size() || !isDigit(text.at(j))) {
            continue;
        }
        // At most two digits belong to the number: "%123" is placeholder 12 followed by a plain
        // "3".
        int number = text.at(j).digitValue();
        ++j;
        if (j < text.size() && isDigit(text.at(j))) {
            number = number * 10 + text.at(j).digitValue();
            ++j;
        }
        found.push_back({i, j - i, number, localized});
        // The loop's own increment then lands on the first character after the placeholder.
        i = j - 1;
    }
    return found;
}

} // namespace

Sentence::Value Sentence::value(const QString& name)
{
    return {PlainText::name(name), std::nullopt};
}

Sentence::Value Sentence::value(const OwnWords& words)
{
    return {words.words(), std::nullopt};
}

Sentence::Value Sentence::wholeNumber(qint64 number)
{
    // Both forms are kept: the plain digits serve "%1", the number itself lets "%L1" follow the
    // locale.
    return {QString::number(number), number};
}

QString Sentence::filled(const char* key, std::initializer_list<Value> values)
{
    const QString text = qtTrId(key);
    const std::vector<Placeholder> found = placeholders(text);
    // The lowest number takes the first value, the next the second…, as QString::arg does.
    std::vector<int> numbers;
    for (const Placeholder& placeholder : found) {
        numbers.push_back(placeholder.number);
    }
    std::sort(numbers.begin(), numbers.end());
    // Repeated numbers share one rank, and gaps do not count: in "%3 of %1, %3" the list is 1, 3,
    // so "%1" takes the first value and both "%3" take the second.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QString sentence;
    sentence.reserve(text.size());
    qsizetype done = 0;
    for (const Placeholder& placeholder : found) {
        const auto rank =
            std::lower_bound(numbers.begin(), numbers.end(), placeholder.number) - numbers.begin();
        if (rank >= qsizetype(values.size())) {
            // `done` stays where it was, so the next copy of plain text carries this placeholder
            // along unchanged.
            continue; // no value for it: left as it stands
        }
        const Value& value = *(values.begin() + rank);
        sentence += QStringView(text).mid(done, placeholder.at - done);
        // A value without a number, such as a name, shows its text even at an "%L1".
        sentence +=
            placeholder.localized && value.m_number ? QLocale().toString(*value.m_number) : value.m_text;
        done = placeholder.at + placeholder.length;
    }
    sentence += QStringView(text).mid(done);
    return sentence;
}

QString Sentence::count(const char* key, qint64 count)
{
    // Qt picks the form by an int; no count of ours comes near its end.
    const int n = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    return qtTrId(key, n);
}

QString Sentence::lines(const QStringList& names)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString& name : names) {
        // Line breaks inside a name become visible symbols here, so each name keeps to one line of
        // the result.
        shown << PlainText::name(name);
    }
    return shown.join(QLatin1Char('\n'));
}

QString Sentence::numberedLines(const QStringList& names)
{
    QStringList shown;
    shown.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        shown << QString::number(i + 1) + QStringLiteral(". ") + PlainText::name(names.at(i));
    }
    return shown.join(QLatin1Char('\n'));
}

QString Sentence::nameFrom(const char* key, const QString& name)
{
    // The name goes in as given, without isolates or replaced characters, unlike the values made
    // from names above.
    return qtTrId(key).arg(name);
}

} // namespace marbletray
