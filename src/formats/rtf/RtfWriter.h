#pragma once

#include "formats/rtf/RtfDocument.h"

#include <QByteArray>

namespace marbletray {

/// Writes an RtfDocument as RTF that Cocoa and word processors read. The output is
/// deterministic (no dates, no generator): the same document always gives the same bytes.
/// Text outside ASCII is written as `\uN` (with `\uc0`); the default font goes under a
/// private UI-font name, so a Mac shows it in its own UI font; the default colour is never
/// written, so every reader shows default text in its own text colour.
class RtfWriter final
{
public:
    /// The name the default font is written under.
    static constexpr const char* defaultFontName = ".AppleSystemUIFont";
    /// Entries of each table, the default font and the automatic colour included (as many as
    /// the reader takes): fonts and colours past them are written as the defaults.
    static constexpr int maxTableEntries = 4096;

    static QByteArray write(const RtfDocument& document);
};

} // namespace marbletray
