#pragma once

#include "platform/Strings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace marbletray::test {

/// Installs the program's own string tables (English, and French on top for a French
/// locale) and the matching default locale for the life of the guard, as the program does
/// at start. Tests run without the tables otherwise, where every text is its key.
class InstalledStrings
{
public:
    explicit InstalledStrings(QLocale::Language language = QLocale::English)
    {
        const QLocale locale(language, language == QLocale::French ? QLocale::France : QLocale::UnitedStates);
        QLocale::setDefault(locale);
        m_installed = Strings::install(*QCoreApplication::instance(), locale);
        EXPECT_TRUE(m_installed) << "the string tables could not be loaded";
    }
    ~InstalledStrings()
    {
        const QList<QTranslator*> installed = QCoreApplication::instance()->findChildren<QTranslator*>(
            QStringLiteral("marbletrayStrings"), Qt::FindDirectChildrenOnly);
        for (QTranslator* translator : installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(m_savedLocale);
    }
    InstalledStrings(const InstalledStrings&) = delete;
    InstalledStrings& operator=(const InstalledStrings&) = delete;

    bool isInstalled() const { return m_installed; }

private:
    QLocale m_savedLocale;
    bool m_installed = false;
};

/// The two languages of the tables, for parameterised tests.
inline const QLocale::Language tableLanguages[] = {QLocale::English, QLocale::French};

inline std::string languageName(const ::testing::TestParamInfo<QLocale::Language>& info)
{
    return info.param == QLocale::French ? "French" : "English";
}

} // namespace marbletray::test
