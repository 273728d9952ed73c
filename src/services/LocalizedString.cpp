#include "services/LocalizedString.h"

#include "platform/look/Sentence.h"

#include <QCoreApplication>

namespace marbletray {
namespace {

// The argument as printf would write it under `placeholder`.
QString formatted(const QString& placeholder, const QVariant& argument)
{
    if (placeholder == QLatin1String("%@"))
        return argument.toString();
    return QString::number(argument.toLongLong());
}

} // namespace

QString LocalizedString::placeholderText(Placeholder placeholder)
{
    switch (placeholder) {
    case Placeholder::Plain:
        return {};
    case Placeholder::Text:
        return QStringLiteral("%@");
    case Placeholder::Int32:
        return QStringLiteral("%d");
    case Placeholder::Int64:
        return QStringLiteral("%lld");
    }
    return {};
}

QString LocalizedString::resolved() const
{
    const QByteArray id = key.toUtf8();
    const QString text = qtTrId(id.constData());
    // qtTrId gives the id back when no installed table has it.
    if (text != key) {
        if (args.isEmpty())
            return text;
        // A text value may come from anywhere: it goes in as a name.
        const QVariant& argument = args.constFirst();
        if (argument.typeId() == QMetaType::QString)
            return Sentence::text(id.constData(), argument.toString());
        return Sentence::text(id.constData(), argument.toLongLong());
    }
    if (args.isEmpty())
        return defaultValue;
    QString fallback = defaultValue;
    for (const QString& placeholder : {QStringLiteral("%lld"), QStringLiteral("%d"), QStringLiteral("%@")}) {
        const qsizetype at = fallback.indexOf(placeholder);
        if (at >= 0)
            return fallback.replace(at, placeholder.size(), formatted(placeholder, args.constFirst()));
    }
    return fallback;
}

} // namespace marbletray
