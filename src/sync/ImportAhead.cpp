#include "sync/ImportAhead.h"

#include "platform/Dispatch.h"
#include "sync/BackupAhead.h"
#include "sync/PreparedImport.h"

#include <QCoreApplication>
#include <QPointer>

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
    // The import is passed on before the parsed document is freed (a few milliseconds for a
    // large file): that happens here, while the main thread goes on.
    QPointer<QObject> guard(context);
    Dispatch::backgroundPool().start([guard, path, pending, proceed]() mutable {
        std::optional<nlohmann::ordered_json> parsed;
        auto prepared = std::make_shared<PreparedImport>(PreparedImport::readFile(path, &parsed));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, pending = std::move(pending), proceed = std::move(proceed),
             prepared = std::move(prepared)]() mutable {
                if (guard) {
                    pending->prepared = std::move(prepared);
                    proceed();
                }
            },
            Qt::QueuedConnection);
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
