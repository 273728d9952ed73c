/*
 * Maps the field names of stored link records to enum values and back, by scanning one constexpr
 * table in either direction, so a name is spelled in a single place.
 */
#pragma once

#include <string_view>

namespace marbletray::LinkCoding {

/// The keys of a link record's stored form, in field order.
enum class Key
{
    Id,
    Name,
    Path,
    Type,
    Children,
    BookmarkData,
    CustomIconName,
    CustomIconColor,
    StableId,
    CreatedAt,
    ModifiedAt,
    NoteContent,
    NoteRTFData,
    NoteColoredInMenu,
    ContentModifiedAt,
    // Has no row in the table, so `keyText` returns an empty view for it.
    Unknown,
};

struct KeyName
{
    std::string_view text;
    Key key;
};

// Each enumerator except `Unknown` needs a row here; without one, its field would not be
// recognised and would be written with an empty name.
inline constexpr KeyName keyNames[] = {
    {"id", Key::Id},
    {"name", Key::Name},
    {"path", Key::Path},
    {"type", Key::Type},
    {"children", Key::Children},
    {"bookmarkData", Key::BookmarkData},
    {"customIconName", Key::CustomIconName},
    {"customIconColor", Key::CustomIconColor},
    {"stableId", Key::StableId},
    {"createdAt", Key::CreatedAt},
    {"modifiedAt", Key::ModifiedAt},
    {"noteContent", Key::NoteContent},
    {"noteRTFData", Key::NoteRTFData},
    {"noteColoredInMenu", Key::NoteColoredInMenu},
    {"contentModifiedAt", Key::ContentModifiedAt},
};

/// The key named `text`, or `Key::Unknown`.
inline constexpr Key keyOf(std::string_view text)
{
    // The match is exact and case-sensitive: "id" is found, "ID" is not.
    for (const KeyName& k : keyNames) {
        if (k.text == text) {
            return k.key;
        }
    }
    return Key::Unknown;
}

/// The name of a key.
inline constexpr std::string_view keyText(Key key)
{
    for (const KeyName& k : keyNames) {
        if (k.key == key) {
            return k.text;
        }
    }
    return {};
}

} // namespace marbletray::LinkCoding
