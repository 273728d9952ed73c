#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace marbletray {

/// The character formatting the RTF codec carries. A default-constructed format is the
/// note's default text: the UI font at 13 px, no colours, no link.
struct RtfCharFormat
{
    /// \fs of the notes' default text: 13 points, shown as 13 logical pixels.
    static constexpr int defaultFontSize = 26;
    static constexpr int minFontSize = 2;
    static constexpr int maxFontSize = 1000;

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    /// Half-points, as in \fs.
    int fontSize = defaultFontSize;
    /// Empty: the default (UI) font.
    QString fontFamily;
    /// None: the default (palette) colour, so the reader's theme applies.
    std::optional<QRgb> foreground;
    std::optional<QRgb> background;
    /// The link target; empty: not a link.
    QString anchor;

    bool isDefault() const { return *this == RtfCharFormat{}; }
    friend bool operator==(const RtfCharFormat&, const RtfCharFormat&) = default;
};

} // namespace marbletray

// Moved by memcpy when a list grows: a long note holds tens of thousands of spans.
Q_DECLARE_TYPEINFO(marbletray::RtfCharFormat, Q_RELOCATABLE_TYPE);
