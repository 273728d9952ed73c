#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <optional>

namespace marbletray {

/// Words of ours, already in the user's language: a date or a duration we formatted, a
/// shortcut's display text, our own version, another of our sentences. Said at the call site
/// so that a text from outside cannot pass for ours by accident.
class OwnWords final
{
public:
    explicit OwnWords(QString words)
        : m_words(std::move(words))
    {}

    const QString& words() const { return m_words; }

private:
    QString m_words;
};

/// Every sentence of ours shown with values set into it is built here, from its localisation
/// key: a text (`QString`) is a name from outside and goes in through `PlainText::name` (on
/// one line, isolated), so that no line break or direction control in it rewrites or turns
/// our words; `OwnWords` go in as they are; a whole number is written as `QString::arg`
/// writes it (`%L1` in a translation: as the locale writes it). One pass, as
/// `QString::arg(a, b)` does: a value holding "%2" stays as it is.
class Sentence final
{
public:
    Sentence() = delete;

    /// One value to set in; made only by `Sentence` itself from the values of `text`.
    class Value final
    {
    private:
        friend class Sentence;
        Value(QString text, std::optional<qint64> number)
            : m_text(std::move(text))
            , m_number(number)
        {}
        QString m_text;
        std::optional<qint64> m_number;
    };

    template <typename... Values> static QString text(const char* key, const Values&... values)
    {
        return filled(key, {value(values)...});
    }

    /// For keys chosen at run time.
    template <typename... Values> static QString text(const QString& key, const Values&... values)
    {
        return filled(key.toUtf8().constData(), {value(values)...});
    }

    /// A sentence about `count` things, in the form its language gives that count: the key's
    /// entry has plural forms (`numerus` in the tables), and "%Ln" in them is the count as the
    /// locale writes it ("1 link", "2 links"; "0 lien", "2 liens").
    static QString count(const char* key, qint64 count);

    /// Names from outside (paths, file names), one to a line, each set apart as in a sentence.
    static QString lines(const QStringList& names);

    /// The same, each line numbered ("1. ", "2. "…).
    static QString numberedLines(const QStringList& names);

    /// A name of ours made from a name (the copy of a note): the name is set in as it is,
    /// since what comes out is stored and shown as a name, never as a sentence.
    static QString nameFrom(const char* key, const QString& name);

private:
    static Value value(const QString& name);
    static Value value(const OwnWords& words);
    template <typename Number>
    requires std::integral<Number> &&(!std::same_as<Number, bool>)&&(!std::same_as<Number, char>)&&(
        !std::same_as<Number, char16_t>)static Value value(Number number)
    {
        return wholeNumber(static_cast<qint64>(number));
    }
    static Value wholeNumber(qint64 number);

    static QString filled(const char* key, std::initializer_list<Value> values);
};

} // namespace marbletray
