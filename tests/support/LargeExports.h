#pragma once

#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "sync/ExportCoding.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace marbletray::test {

// Documents at the size limit are made of one note: its rich text, written in Base64, is the
// cheap way to many bytes (three quarters of them in memory).

/// A note whose rich text alone makes an export larger than any machine reads.
inline LinkItem noteLargerThanAnyExport(const QString& name)
{
    LinkItem note = LinkItem::makeNote(name);
    // Rich text of three quarters of the limit is a whole limit in Base64.
    note.noteRTFData = QByteArray(ExportCoding::maxDocumentBytes / 4 * 3 + 1, 'x');
    return note;
}

/// A note that makes `store`'s export, when the note is its whole tree, exactly `bytes` long:
/// its rich text carries the bulk in steps of four bytes, its text the last one to four.
inline LinkItem noteMakingAnExportOf(LinkStore& store, qint64 bytes, const QString& name)
{
    LinkItem note = LinkItem::makeNote(name);
    note.noteRTFData = QByteArray(3, 'x');
    note.noteContent = QStringLiteral("x");
    store.setLinks({note});
    // Every other byte of the document stays as it is: one Base64 step is 4 bytes, one
    // character of text 1.
    const qint64 rest = bytes - store.exportJSON().data.size() + 4 + 1;
    const qint64 steps = (rest - 1) / 4;
    note.noteRTFData = QByteArray(steps * 3, 'x');
    note.noteContent = QString(rest - 4 * steps, QLatin1Char('x'));
    store.setLinks({});
    return note;
}

/// `document` followed by as many spaces as make it one byte larger than any machine reads:
/// a file only its size keeps from being read.
inline QByteArray largerThanAnyMachineReads(QByteArray document)
{
    document.append(QByteArray(ExportCoding::maxDocumentBytes + 1 - document.size(), ' '));
    return document;
}

/// A sync file of a size past any copy kept of it, as another program may leave one.
inline constexpr qint64 oneTebibyte = qint64(1) << 40;

/// Makes `path` a file of `bytes` bytes that takes no room on the disk (sparse: all zeros).
[[nodiscard]] inline bool makeSparseFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

} // namespace marbletray::test
