#pragma once

#include <QMimeData>
#include <QString>

namespace marbletray::test {

/// Clipboard or drop data holding `string` as plain text. The caller owns it.
inline QMimeData* textMimeData(const QString& string)
{
    auto* data = new QMimeData;
    data->setText(string);
    return data;
}

} // namespace marbletray::test
