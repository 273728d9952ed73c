#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

namespace marbletray {

/// A text of the string table named by its key, with what it needs to be resolved later:
/// the text to show when the table has no entry, the table, the locale it was made for and
/// its one format argument (if any).
struct LocalizedString
{
    /// How a key takes its one value: "%@" (text), "%d" (32-bit), "%lld" (64-bit).
    enum class Placeholder
    {
        Plain,
        Text,
        Int32,
        Int64,
    };

    QString key;
    /// The key itself, or the placeholder alone ("%lld") whose argument is `args`.
    QString defaultValue;
    QString table;
    QLocale locale;
    QVariantList args;

    /// The table's text for `key` with the argument put in for its `%1` by `Sentence` (a text
    /// as a name); without an entry, `defaultValue` with the argument put in for its placeholder.
    QString resolved() const;

    /// The printf-style placeholder of `placeholder` ("" for none).
    static QString placeholderText(Placeholder placeholder);

    friend bool operator==(const LocalizedString&, const LocalizedString&) = default;
};

} // namespace marbletray
