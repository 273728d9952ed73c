#include "sync/ImportAhead.h"

#include "platform/Dispatch.h"
#include "sync/BackupAhead.h"
#include "sync/PreparedImport.h"

namespace marbletray::ImportAhead {

void read(QObject* context, const LinkStore& store, const QString& path, Done done)
{
    struct Pending
    {
        std::shared_ptr<PreparedImport> prepared;
        std::shared_ptr<BackupAhead> backup;
        bool backupWritten = false;
        Done done;
    };
    auto pending = std::make_shared<Pending>();
    pending->backup = std::make_shared<BackupAhead>(BackupAhead::take(store));
    pending->done = std::move(done);
    const auto proceed = [pending] {
        if (pending->prepared && pending->backupWritten) {
            pending->done(std::move(pending->prepared), std::move(pending->backup));
        }
    };
    Dispatch::background(
        context, [backup = pending->backup] { backup->write(); },
        [pending, proceed] {
            pending->backupWritten = true;
            proceed();
        });
    Dispatch::background(
        context, [path] { return std::make_shared<PreparedImport>(PreparedImport::readFile(path)); },
        [pending, proceed](std::shared_ptr<PreparedImport> prepared) {
            pending->prepared = std::move(prepared);
            proceed();
        });
}

void finish(std::shared_ptr<PreparedImport> prepared, std::shared_ptr<BackupAhead> backup, QByteArray data)
{
    if (!data.isEmpty()) {
        Dispatch::letGo(std::move(data));
    }
    if (backup) {
        backup->discard();
        Dispatch::letGo(std::move(backup));
    }
    if (prepared) {
        Dispatch::letGo(std::move(prepared));
    }
}

} // namespace marbletray::ImportAhead
