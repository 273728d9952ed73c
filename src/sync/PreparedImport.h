#pragma once

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "sync/ExportData.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace marbletray {

/// An export document, or a bare array of links, read ahead of its import: parsed once,
/// decoded, its top-level links validated, their home paths resolved and their bookmarks
/// made (or left to the caller, `BookmarkWork::Left`). Nothing in it touches the store, so it
/// is made on a worker thread; the main thread only applies it (`LinkStore::importPrepared`).
/// The decode may still run on a worker when the import is passed on (`pendingDecode`).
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

    /// What the decode brings (`error`, `document`, `links`, `skippedCount`, `report` and
    /// `pendingLinks`), while a worker still decodes the parsed file (`ImportAhead` passed the
    /// import on first); those members are empty meanwhile.
    std::future<std::unique_ptr<PreparedImport>> pendingDecode;

    /// Waits for a decode still under way and takes in what it brought. Before any use of
    /// what the decode fills in.
    void takeDecoded();
    bool ok() const { return fileError.isEmpty() && error.isEmpty(); }
    /// `links` with their bookmarks, once a worker that still makes them is done.
    std::vector<LinkItem>& readyLinks();
    /// What the user is told of a file that could not be imported as it was read: that it is
    /// incomplete or damaged (where and why the parser stopped is in the log), or why it could
    /// not be read.
    QString fileErrorMessage() const;

    /// Whether `decode` makes the bookmarks of the links, or leaves them to its caller (made
    /// while the user is asked what to do with the file: the question needs none).
    enum class BookmarkWork
    {
        Now,
        Left,
    };

    /// Prepares the import of `data`.
    static PreparedImport read(QByteArray data);
    /// Reads the export file at `path` (refused beyond `ExportCoding::maxDocumentBytes`, a
    /// FIFO or device never waited on) and parses it: the bytes and the file's error (bytes
    /// that are no JSON are the file's error, `damaged`) in the import, the parsed document
    /// in `parsed` (none when the file cannot be read or is no JSON), for `decode`.
    static PreparedImport parseFile(const QString& path, std::optional<nlohmann::ordered_json>& parsed);
    /// The same for a path given as the file system's bytes (`NativePath`), read by them.
    static PreparedImport parseFile(const QByteArray& path, std::optional<nlohmann::ordered_json>& parsed);
    /// `parseFile` and `decode` in one, the bookmarks made.
    static PreparedImport readFile(const QString& path);
    /// The decode of a document `parseFile` parsed: what it fills in of an import.
    static PreparedImport decode(const nlohmann::ordered_json& json, BookmarkWork bookmarks);
};

} // namespace marbletray
