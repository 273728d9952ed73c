#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace marbletray {

class BackupAhead;
class LinkStore;
struct PreparedImport;

/// An import file read ahead of the question what to do with it: on a worker the file is
/// read and parsed (`PreparedImport::parseFile`); then, while the user is asked, its links
/// are decoded (`PreparedImport::pendingDecode`), the backup a replace would need is written
/// of the tree as it was when the import began, and the replace of that tree worked out
/// (`BackupAhead`). `done` gets both on the main thread once the file is parsed, unless
/// `context` is gone by then (the import waits for a decode still under way, a replace for a
/// backup still being written).
namespace ImportAhead {

using Done = std::function<void(std::shared_ptr<PreparedImport>, std::shared_ptr<BackupAhead>)>;

void read(QObject* context, const LinkStore& store, const QString& path, Done done);
/// The same for a path given as the file system's bytes (`NativePath`), read by them.
void read(QObject* context, const LinkStore& store, const QByteArray& path, Done done);

/// The end of an import read ahead: an unused backup is removed now, and what is left (the
/// file's bytes, `data` among them; the tree a replace let go) is freed on a worker. Main
/// thread.
void finish(std::shared_ptr<PreparedImport> prepared, std::shared_ptr<BackupAhead> backup,
            QByteArray data = {});

} // namespace ImportAhead
} // namespace marbletray
