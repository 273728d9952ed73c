#include "platform/Strings.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QTranslator>

namespace marbletray {
namespace Strings {

namespace {

const Log stringsLog("Strings");

// Loads one compiled table from the resources into a translator owned by `app`.
QTranslator* load(QCoreApplication& app, const QString& language)
{
    auto* translator = new QTranslator(&app);
    const QString file = QStringLiteral(":/i18n/marbletray_%1.qm").arg(language);
    if (!translator->load(file)) {
        stringsLog.error("Could not load the string table %{public}s", file);
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

bool install(QCoreApplication& app, const QLocale& locale)
{
    // Tables installed earlier by us are replaced, so a second call switches language.
    const QList<QTranslator*> previous =
        app.findChildren<QTranslator*>(QStringLiteral("marbletrayStrings"), Qt::FindDirectChildrenOnly);
    for (QTranslator* translator : previous) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    QTranslator* english = load(app, QStringLiteral("en"));
    if (english == nullptr)
        return false;
    english->setObjectName(QStringLiteral("marbletrayStrings"));
    QCoreApplication::installTranslator(english);

    if (locale.language() == QLocale::French) {
        // Installed last, so it is asked first; keys it lacks fall through to English.
        if (QTranslator* french = load(app, QStringLiteral("fr"))) {
            french->setObjectName(QStringLiteral("marbletrayStrings"));
            QCoreApplication::installTranslator(french);
        }
    }
    return true;
}

QString text(const QString& key)
{
    return qtTrId(key.toUtf8().constData());
}

QString number(qint64 value)
{
    return QLocale().toString(value);
}

} // namespace Strings
} // namespace marbletray
