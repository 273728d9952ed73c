/*
 * Overloads of PrintTo that gtest finds by argument-dependent lookup, which is why they sit in the
 * global namespace beside the Qt types.
 */
#pragma once

// Readable failure messages for Qt types in every test (force-included by the build).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
// Entries are joined without quotes of their own: "a" and "b" print as [a, b].
inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QByteArray& value, std::ostream* os)
{
    *os << "bytes(" << value.toStdString() << ')';
}
inline void PrintTo(const QDateTime& value, std::ostream* os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QUuid& value, std::ostream* os)
{
    *os << value.toString().toStdString();
}
