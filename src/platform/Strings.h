#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace marbletray {

/// The string table: every user-visible text is looked up by its localisation key with
/// `qtTrId`. The English table is always installed (so no raw key ever shows); the French
/// one is installed on top when the locale is French.
namespace Strings {

/// Installs the translators for `locale` into `app`. Returns false when the English table
/// could not be loaded (logged).
bool install(QCoreApplication& app, const QLocale& locale = QLocale());

/// `qtTrId(key)`; for keys taken from data (colour and icon name keys).
QString text(const QString& key);

/// A number as the user's locale writes it. A number alone needs no table: `qtTrId` with a
/// count looks up plural forms, and a message without them comes back as its raw key.
QString number(qint64 value);

} // namespace Strings
} // namespace marbletray
