#pragma once

#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "model/LinkType.h"

#include <QCryptographicHash>
#include <QString>

#include <vector>

namespace marbletray::test {

/// What two machines must agree on after a sync, one node a line, indented by depth:
/// everything the sync file carries except per-machine data (ids, bookmarks, icons in
/// memory). Dates at whole seconds, as the file holds them.
inline QString portableTreeText(const std::vector<LinkItem>& links, int depth = 0)
{
    auto seconds = [](const std::optional<QDateTime>& date) {
        return date ? QString::number(date->toSecsSinceEpoch()) : QStringLiteral("-");
    };
    QString text;
    for (const LinkItem& link : LinkStore::makePortable(links)) {
        text += QString(depth * 2, QLatin1Char(' '));
        text += QStringLiteral("%1 [%2] %3 %4 | %5 %6 | m%7 | %8\n")
                    .arg(link.stableId, rawValue(link.type), link.name, link.path,
                         link.customIconName.value_or(QString()), link.customIconColor.value_or(QString()),
                         seconds(link.modifiedAt), link.noteContent.value_or(QString()));
        if (link.children) {
            text += portableTreeText(*link.children, depth + 1);
        }
    }
    return text;
}

/// A short digest of `portableTreeText`.
inline QString portableTreeDigest(const std::vector<LinkItem>& links)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(portableTreeText(links).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

} // namespace marbletray::test
