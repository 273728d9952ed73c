#pragma once

#include <QString>

namespace marbletray {

/// Text from outside the program (file names, paths, link and note names, network and
/// city names, feed versions, error texts) shown where Qt would guess at markup.
class PlainText final
{
public:
    /// A tool tip that shows `text` exactly as it is: Qt reads any tool tip that looks like
    /// markup as rich text, so the text is escaped into rich text of its own. Empty for an
    /// empty text (no tool tip at all).
    static QString toolTip(const QString& text);
};

} // namespace marbletray
