// One machine of the sync tests: the settings document, the link store and the settings
// services built as the application builds them, in the XDG folders the test gives this
// process. Commands on stdin, one a line; one answer line each on stdout.
//
//   folder <path>              choose the sync folder and turn automatic sync on
//   add <name>                 a link at the top level        -> ok <stableId>
//   rename <stableId> <name>   rename one link
//   remove <stableId>          remove one link
//   bulk <count> <prefix>      the tree becomes <count> links in groups of 100
//   renameall <prefix>         every link renamed at once, as one edit
//   setting <0|1>              the network widget's menu-bar-only switch (a synced setting)
//   state                      -> state <digest> <links> <setting> <idle 0|1> <error or ->
//                              (idle: the store has no sync work armed or under way)
//   tree                       the portable tree, one node a line, then "end"
//   quit                       flush the settings and leave
//
// Links are network-share addresses: no favicon is ever fetched.
// Options: --auto-sync-ms, --poll-ms, --debounce-ms (the short durations of the tests).
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/settings/Defaults.h"
#include "support/PortableTree.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace marbletray {
namespace {

void answer(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

/// The link with `stableId` anywhere in `links`.
LinkItem* findByStableId(std::vector<LinkItem>& links, const QString& stableId)
{
    for (LinkItem& link : links) {
        if (link.stableId == stableId) {
            return &link;
        }
        if (link.children) {
            if (LinkItem* found = findByStableId(link.children->edit(), stableId)) {
                return found;
            }
        }
    }
    return nullptr;
}

void renameAll(std::vector<LinkItem>& links, const QString& prefix, const QDateTime& now, int& counter)
{
    for (LinkItem& link : links) {
        if (link.children) {
            renameAll(link.children->edit(), prefix, now, counter);
        } else {
            link.name = QStringLiteral("%1 %2").arg(prefix).arg(counter++);
            link.modifiedAt = now;
        }
    }
}

class Peer final : public QObject
{
public:
    explicit Peer(Defaults& defaults)
        : m_store(defaults)
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Peer::readInput);
    }

    void start() { answer(QStringLiteral("ready ") + m_store.machineId()); }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            // The test is gone: leave as a quit would.
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(chunk, static_cast<qsizetype>(count));
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            if (!line.isEmpty()) {
                run(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
            }
        }
    }

    void run(const QStringList& words)
    {
        const QString& command = words.front();
        if (command == QLatin1String("folder") && words.size() == 2) {
            m_store.setSyncFolderPath(words[1]);
            m_store.setAutoSyncEnabled(true);
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("add") && words.size() == 2) {
            const LinkItem link =
                LinkItem::make(words[1], QStringLiteral("smb://nas.local/share/") + words[1], LinkType::Url);
            m_store.addLink(link);
            answer(QStringLiteral("ok ") + link.stableId);
        } else if (command == QLatin1String("rename") && words.size() == 3) {
            std::vector<LinkItem> links = m_store.links();
            LinkItem* link = findByStableId(links, words[1]);
            if (!link) {
                answer(QStringLiteral("error no link ") + words[1]);
                return;
            }
            LinkItem copy = *link;
            copy.name = words[2];
            m_store.updateLink(copy);
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("remove") && words.size() == 2) {
            std::vector<LinkItem> links = m_store.links();
            LinkItem* link = findByStableId(links, words[1]);
            if (!link) {
                answer(QStringLiteral("error no link ") + words[1]);
                return;
            }
            m_store.removeLink(*link);
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("bulk") && words.size() == 3) {
            bulk(words[1].toInt(), words[2]);
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("renameall") && words.size() == 2) {
            std::vector<LinkItem> links = m_store.links();
            int counter = 0;
            renameAll(links, words[1], QDateTime::currentDateTimeUtc(), counter);
            m_store.setLinks(std::move(links));
            m_store.saveLinks(true);
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("setting") && words.size() == 2) {
            NetworkManager::shared().setMenuBarOnly(words[1] == QLatin1String("1"));
            answer(QStringLiteral("ok"));
        } else if (command == QLatin1String("state")) {
            const bool idle = !m_store.isSyncBusy();
            answer(QStringLiteral("state %1 %2 %3 %4 %5")
                       .arg(test::portableTreeDigest(m_store.links()))
                       .arg(LinkStore::countAllLinks(m_store.links()))
                       .arg(NetworkManager::shared().menuBarOnly() ? 1 : 0)
                       .arg(idle ? 1 : 0)
                       .arg(m_store.lastSyncError()
                                .value_or(QStringLiteral("-"))
                                .replace(QLatin1Char(' '), QLatin1Char('_'))));
        } else if (command == QLatin1String("tree")) {
            const QString text = test::portableTreeText(m_store.links());
            for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                answer(QStringLiteral("| ") + line);
            }
            answer(QStringLiteral("end"));
        } else if (command == QLatin1String("quit")) {
            Defaults::instance().flush();
            answer(QStringLiteral("bye"));
            QCoreApplication::quit();
        } else {
            answer(QStringLiteral("error unknown command ") + words.join(QLatin1Char(' ')));
        }
    }

    void bulk(int count, const QString& prefix)
    {
        std::vector<LinkItem> tree;
        for (int made = 0; made < count;) {
            LinkItem group = LinkItem::makeGroup(QStringLiteral("%1 group %2").arg(prefix).arg(tree.size()));
            group.children.emplace();
            for (int i = 0; i < 100 && made < count; ++i, ++made) {
                group.children->push_back(LinkItem::make(
                    QStringLiteral("%1 %2").arg(prefix).arg(made),
                    QStringLiteral("smb://nas%1.local/share/%2").arg(made % 97).arg(made), LinkType::Url));
            }
            tree.push_back(std::move(group));
        }
        // Every link present is removed first, so the other machine drops them too.
        for (const LinkItem& link : std::vector<LinkItem>(m_store.links())) {
            m_store.removeLink(link);
        }
        m_store.setLinks(std::move(tree));
        m_store.saveLinks(true);
    }

    LinkStore m_store;
    QSocketNotifier m_input;
    QByteArray m_pending;
};

std::optional<int> option(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size()) {
        return std::nullopt;
    }
    return args.at(at + 1).toInt();
}

} // namespace
} // namespace marbletray

int main(int argc, char** argv)
{
    using namespace marbletray;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("marbletray"));
    const QStringList args = QGuiApplication::arguments();
    Timings& timings = Timings::current();
    timings.autoSyncDelayMs =
        option(args, QStringLiteral("--auto-sync-ms")).value_or(timings.autoSyncDelayMs);
    timings.syncPollIntervalMs =
        option(args, QStringLiteral("--poll-ms")).value_or(timings.syncPollIntervalMs);
    timings.syncWatchDebounceMs =
        option(args, QStringLiteral("--debounce-ms")).value_or(timings.syncWatchDebounceMs);
    timings.syncDownloadPollMs = std::min(timings.syncDownloadPollMs, timings.syncPollIntervalMs);
    timings.syncInitialWaitMissingMs =
        std::min(timings.syncInitialWaitMissingMs, 4 * timings.syncPollIntervalMs);

    Defaults& defaults = Defaults::instance();
    // The services whose settings travel in the sync file, as the application has them.
    NetworkManager::shared();
    SystemInfoManager::shared();
    WidgetOrderManager::shared();
    auto peer = std::make_unique<Peer>(defaults);
    peer->start();
    const int status = QGuiApplication::exec();
    peer.reset();
    FileCoordinator::worker().waitForDone(10000);
    Defaults::instance().flush();
    return status;
}
