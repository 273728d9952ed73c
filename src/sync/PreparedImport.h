#pragma once

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "sync/ExportData.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <optional>
#include <vector>

namespace marbletray {

/// An export document, or a bare array of links, read ahead of its import: parsed once,
/// decoded, its top-level links validated, their home paths resolved and their bookmarks
/// made (or left to the caller, `BookmarkWork::Left`). Nothing in it touches the store, so it is made on a worker thread; the main thread
/// only applies it (`LinkStore::importPrepared`).
struct PreparedImport
{
    /// The bytes read (kept for the merge's comparison with the tree).
    QByteArray data;
    /// Why the file could not be read (it names the path), or what the parser found in bytes
    /// that are no JSON; empty otherwise. For the log: the user is told `fileErrorMessage()`.
    QString fileError;
    /// The file's bytes are no JSON: it was cut short (a copy or a download stopped part way)
    /// or damaged.
    bool damaged = false;
    /// Why the bytes are no import (too large, neither form); empty when they are one.
    QString error;
    /// The document; none for a bare array of links.
    std::optional<ExportData> document;
    /// The top-level links the validator accepts, ready for the tree.
    std::vector<LinkItem> links;
    /// Top-level links the validator refused.
    qint64 skippedCount = 0;
    /// What the tree cannot hold: kept aside before the import changes anything.
    LinkCoding::ReadReport report;

    /// The links, while a worker still makes their bookmarks (`readFile` left them to its
    /// caller); `links` is empty meanwhile.
    std::future<std::vector<LinkItem>> pendingLinks;

    bool ok() const { return fileError.isEmpty() && error.isEmpty(); }
    /// `links` with their bookmarks, once a worker that still makes them is done.
    std::vector<LinkItem>& readyLinks();
    /// What the user is told of a file that could not be imported as it was read: that it is
    /// incomplete or damaged (where and why the parser stopped is in the log), or why it could
    /// not be read.
    QString fileErrorMessage() const;

    /// Whether `readFile` makes the bookmarks of the links, or leaves them to its caller
    /// (made while the user is asked what to do with the file: the question needs none).
    enum class BookmarkWork
    {
        Now,
        Left,
    };

    /// Prepares the import of `data`.
    static PreparedImport read(QByteArray data);
    /// Reads the export file at `path` (refused beyond `ExportCoding::maxDocumentBytes`, a
    /// FIFO or device never waited on; bytes that are no JSON are the file's error, `damaged`)
    /// and prepares its import. `parsed`, when given, takes the parsed document instead of
    /// freeing it here: a caller passes the import on first and frees it after.
    static PreparedImport readFile(const QString& path, std::optional<nlohmann::ordered_json>* parsed = nullptr,
                                   BookmarkWork bookmarks = BookmarkWork::Now);
};

} // namespace marbletray
