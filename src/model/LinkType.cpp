/*
 * Turns link kinds into their stored text and back, reading by comparison with what writing
 * yields.
 */
#include "model/LinkType.h"

namespace marbletray {

QString rawValue(LinkType type)
{
    switch (type) {
    case LinkType::File:
        return QStringLiteral("file");
    case LinkType::Folder:
        return QStringLiteral("folder");
    case LinkType::Url:
        return QStringLiteral("url");
    case LinkType::Group:
        return QStringLiteral("group");
    case LinkType::Note:
        return QStringLiteral("note");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("file");
}

std::optional<LinkType> linkTypeFromRaw(const QString& raw)
{
    // A kind absent from `allLinkTypes` would be written but not read back.
    for (LinkType type : allLinkTypes) {
        if (raw == rawValue(type)) {
            return type;
        }
    }
    return std::nullopt;
}

} // namespace marbletray
