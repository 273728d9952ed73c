#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <variant>

namespace marbletray {

class Clipboard;
class ClipboardImageCache;

/// What a clipboard-history entry can put back on the clipboard.
struct ClipboardPayload
{
    /// Plain text, put back as text.
    struct Plain
    {
        QString text;
    };
    /// Rich-text bytes, the format (MIME type) they were read under, and their plain text.
    struct Rich
    {
        QByteArray data;
        QString format;
        QString plainPreview;
    };
    /// An image kept as a file of the private image cache: "png" or "tiff" bytes as read.
    struct Image
    {
        QString filePath;
        QString format;
        QSize size;
    };
    /// Listed but not put back (addresses, files, PDF, other content).
    struct NonPasteable
    {};

    std::variant<Plain, Rich, Image, NonPasteable> value = NonPasteable{};

    bool isPasteable() const;
    /// For an image: deletes its cached file (a file already gone is no failure).
    void cleanup(ClipboardImageCache& cache) const;
};

/// One item of the clipboard history. Two entries are equal when their identifiers (content
/// keys such as "plain:hello" or "image:<sha-256>") are equal.
struct ClipboardEntry
{
    QString id;
    QString displayText;
    QString iconName;
    ClipboardPayload payload;
    QImage thumbnail;

    bool operator==(const ClipboardEntry& other) const { return id == other.id; }

    /// Puts the entry back on `clipboard`. The data is read first (an image from its cached
    /// file) and the clipboard is replaced only when that succeeded; returns false, with the
    /// clipboard untouched, for a missing file or a non-pasteable entry.
    bool writeToPasteboard(Clipboard& clipboard, const ClipboardImageCache& cache) const;
};

} // namespace marbletray
