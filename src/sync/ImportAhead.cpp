#include "sync/ImportAhead.h"

#include "model/LocalLinks.h"
#include "platform/Dispatch.h"
#include "sync/BackupAhead.h"
#include "sync/PreparedImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <future>

namespace marbletray::ImportAhead {

void read(QObject* context, const LinkStore& store, const QString& path, Done done)
{
    read(context, store, QFile::encodeName(path), std::move(done));
}

void read(QObject* context, const LinkStore& store, const QByteArray& path, Done done)
{
    auto backup = std::make_shared<BackupAhead>(BackupAhead::take(store));
    backup->expectWork();
    QPointer<QObject> guard(context);
    Dispatch::backgroundPool().start(
        [guard, path, backup = std::move(backup), done = std::move(done)]() mutable {
            std::optional<nlohmann::ordered_json> parsed;
            auto prepared = std::make_shared<PreparedImport>(PreparedImport::parseFile(path, parsed));
            // The question waits for the file alone. While the user reads it, the backup a
            // replace needs is written, and beside that the links are decoded, their bookmarks
            // made (a stat of each file link) and what a replace does to the tree worked out.
            // The import takes the decode, and then the links, once they are ready.
            std::promise<std::unique_ptr<PreparedImport>> decoded;
            if (parsed) {
                prepared->pendingDecode = decoded.get_future();
                backup->expectWork();
                Dispatch::backgroundPool().start([backup] { backup->write(); });
            } else {
                // A file that is no JSON needs no backup.
                backup->endWork();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, backup, done = std::move(done), prepared = std::move(prepared)]() mutable {
                    if (guard) {
                        done(std::move(prepared), std::move(backup));
                    } else {
                        finish(std::move(prepared), std::move(backup));
                    }
                },
                Qt::QueuedConnection);
            if (!parsed) {
                return;
            }
            auto rest = std::make_unique<PreparedImport>(
                PreparedImport::decode(*parsed, PreparedImport::BookmarkWork::Left));
            if (rest->ok()) {
                auto ready = std::make_shared<std::promise<std::vector<LinkItem>>>();
                rest->pendingLinks = ready->get_future();
                Dispatch::backgroundPool().start(
                    [backup, links = std::exchange(rest->links, {}), ready = std::move(ready)]() mutable {
                        LocalLinks::makeBookmarks(links, true);
                        std::vector<LinkItem> imported = links;
                        ready->set_value(std::move(links));
                        backup->planReplace(std::move(imported));
                        backup->endWork();
                    });
            } else {
                backup->endWork();
            }
            decoded.set_value(std::move(rest));
            // The parsed document is freed here, the import passed on long before.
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
