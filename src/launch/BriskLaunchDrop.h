#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QMimeData;

namespace marbletray {

class DesktopApps;

/// What a drop onto a brisk-launch slot would do, read from its data alone. In order: a slot
/// dragged from another tile (our private type), an http or https address (from
/// "text/uri-list", then "text/x-moz-url", then "text/plain", trimmed), then a desktop entry
/// that the application folders know. Anything else is no drop at all.
struct BriskLaunchDrop
{
    enum class Kind
    {
        Move, ///< `source` is the slot dragged here
        Web,  ///< `address` is the address as dropped
        App,  ///< `file` is the desktop entry's file
    };

    /// The private type of a slot drag: the slot's decimal index.
    static constexpr const char* slotMimeType = "application/x-marbletray-brisklaunch-slot";
    /// Largest format read from a drop (bytes).
    static constexpr qsizetype maxBytes = 64 * 1024;

    Kind kind = Kind::Move;
    int source = -1;
    QString address;
    QUrl file;

    bool operator==(const BriskLaunchDrop&) const = default;

    /// Reads `data`; touches nothing but the file names it checks against `apps`.
    static std::optional<BriskLaunchDrop> parse(const QMimeData& data, const DesktopApps& apps);
    /// The data of a drag of slot `index`.
    static QMimeData* slotMimeData(int index);
};

} // namespace marbletray
