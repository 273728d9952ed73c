#pragma once

#include <QString>
#include <QtGlobal>

namespace marbletray::SizeText {

/// The units a size is said in.
enum class Unit
{
    KiB,
    MiB,
    GiB,
    TiB,
};

/// `tenths` tenths of `unit` in the words of the size keys ("2.5 MiB", "3 MiB"): the
/// locale's decimal mark, none where the number is whole. The caller rounds, as its use
/// wants: up where a size is compared with a limit, to the nearest elsewhere.
QString of(qint64 tenths, Unit unit);

} // namespace marbletray::SizeText
