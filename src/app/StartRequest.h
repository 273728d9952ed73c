#pragma once

#include "platform/desktop/LaunchToken.h"

#include <QStringList>

namespace marbletray {

/// What one start of the program asks of the running instance, in the form it travels in
/// over the single-instance socket: a list of strings. "--popup", the absolute paths of the
/// files named, and the start's launch tokens as "--desktop-startup-id=…" and
/// "--xdg-activation-token=…" entries, which older versions skip as they skip every "--"
/// entry they do not know (and which their second starts never send).
struct StartRequest
{
    bool popup = false;
    /// Absolute paths.
    QStringList files;
    LaunchToken token;

    /// Neither the menu nor a file: the program started again without arguments, which
    /// brings its settings window forward.
    bool asksForNothing() const { return !popup && files.isEmpty(); }

    QStringList toMessage() const;
    /// Reads a message of this or an older version; unknown "--" entries are skipped.
    static StartRequest fromMessage(const QStringList& message);
};

} // namespace marbletray
