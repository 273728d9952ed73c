#include "widgets/EthernetInfo.h"

#include <cmath>

namespace marbletray {

QString EthernetInfo::speedLabel() const
{
    if (linkSpeedBps <= 0)
        return QStringLiteral("\u2014");
    const double gigabits = static_cast<double>(linkSpeedBps) / 1000000000.0;
    if (gigabits >= 1.0) {
        // The fraction test looks at the exact value: one bit over a gigabit is "1.0".
        const QString number = std::fmod(gigabits, 1.0) != 0.0
                                   ? QString::number(gigabits, 'f', 1)
                                   : QString::number(static_cast<qint64>(gigabits));
        return number + QStringLiteral(" Gbps");
    }
    return QString::number(static_cast<qint64>(static_cast<double>(linkSpeedBps) / 1000000.0)) +
           QStringLiteral(" Mbps");
}

} // namespace marbletray
