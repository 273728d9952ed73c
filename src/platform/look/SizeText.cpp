/*
 * Writes a number of tenths in the default locale, without group separators, and sets it into the
 * localised sentence for the unit.
 */
#include "platform/look/SizeText.h"

#include "platform/look/Sentence.h"

#include <QLocale>

namespace marbletray::SizeText {

QString of(qint64 tenths, Unit unit)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // In an English locale 25 tenths give "2.5" and 30 give "3"; OwnWords sets the finished number
    // in as it is.
    const OwnWords number(tenths % 10 == 0 ? locale.toString(tenths / 10)
                                           : locale.toString(double(tenths) / 10, 'f', 1));
    switch (unit) {
    case Unit::KiB:
        return Sentence::text("size.kibibytes %@", number);
    case Unit::MiB:
        return Sentence::text("size.mebibytes %@", number);
    case Unit::GiB:
        return Sentence::text("size.gibibytes %@", number);
    case Unit::TiB:
        break;
    }
    return Sentence::text("size.tebibytes %@", number);
}

} // namespace marbletray::SizeText
