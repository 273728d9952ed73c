#include "sync/ImportAhead.h"

#include "model/LocalLinks.h"
#include "platform/Dispatch.h"
#include "sync/BackupAhead.h"
#include "sync/PreparedImport.h"

#include <QCoreApplication>
#include <QPointer>

#include <future>

namespace marbletray::ImportAhead {

void read(QObject* context, const LinkStore& store, const QString& path, Done done)
{
    auto backup = std::make_shared<BackupAhead>(BackupAhead::take(store));
    backup->expectWrite();
    // The import is passed on before the parsed document is freed (a few milliseconds for a
    // large file): that happens here, while the main thread goes on.
    QPointer<QObject> guard(context);
    Dispatch::backgroundPool().start([guard, path, backup = std::move(backup), done = std::move(done)]() mutable {
        std::optional<nlohmann::ordered_json> parsed;
        auto prepared = std::make_shared<PreparedImport>(
            PreparedImport::readFile(path, &parsed, PreparedImport::BookmarkWork::Left));
        // The question waits for the file, the import for the bookmarks of its links (a
        // stat of each file link, which the question does not need), only a replace for the
        // backup: the bookmarks are made, and the backup written, once the file is read (a
        // file that cannot be imported needs none), while the user reads the question, and
        // what a replace does to the tree is worked out beside it. The plan takes its own
        // top level: the import takes the links once their bookmarks are made.
        if (prepared->ok()) {
            auto ready = std::make_shared<std::promise<std::vector<LinkItem>>>();
            prepared->pendingLinks = ready->get_future();
            Dispatch::backgroundPool().start(
                [backup, links = std::exchange(prepared->links, {}), ready = std::move(ready)]() mutable {
                    LocalLinks::makeBookmarks(links, true);
                    std::vector<LinkItem> imported = links;
                    ready->set_value(std::move(links));
                    backup->planReplace(std::move(imported));
                    backup->write();
                });
        } else {
            backup->endWrite();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, backup = std::move(backup), done = std::move(done), prepared = std::move(prepared)]() mutable {
                if (guard) {
                    done(std::move(prepared), std::move(backup));
                } else {
                    finish(std::move(prepared), std::move(backup));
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
