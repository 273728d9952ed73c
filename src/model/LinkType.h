#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marbletray {

/// Kind of a link. The raw text is the stored form.
enum class LinkType
{
    File,
    Folder,
    Url,
    Group,
    Note
};

/// The kinds in declaration order.
inline constexpr std::array<LinkType, 5> allLinkTypes{LinkType::File, LinkType::Folder, LinkType::Url,
                                                      LinkType::Group, LinkType::Note};

/// "file", "folder", "url", "group" or "note".
QString rawValue(LinkType type);
/// Exactly the five raw texts (case-sensitive); none for any other text.
std::optional<LinkType> linkTypeFromRaw(const QString& raw);

} // namespace marbletray
