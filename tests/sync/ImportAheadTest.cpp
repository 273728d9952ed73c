#include "sync/ImportAhead.h"

#include "model/LinkStore.h"
#include "platform/files/Bookmarks.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "sync/BackupAhead.h"
#include "sync/ExportCoding.h"
#include "sync/PreparedImport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

// A file or folder link as an export file from another machine brings it: no bookmark.
LinkItem fileLink(const QString& name, LinkType type, const QString& path)
{
    LinkItem item = test::webLink(name, path);
    item.type = type;
    return item;
}

QByteArray aheadExportFile(const std::vector<LinkItem>& links)
{
    ExportData d;
    d.version = 6;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    d.exportDate = QDateTime::currentDateTimeUtc();
    d.links = links;
    return ExportCoding::encode(d, LinkCoding::exportEncoder());
}

void forEachAheadLink(const std::vector<LinkItem>& links, const std::function<void(const LinkItem&)>& visit)
{
    for (const LinkItem& link : links) {
        visit(link);
        if (link.children) {
            forEachAheadLink(*link.children, visit);
        }
    }
}

// The file read ahead as the Import button and the opened export file have it, the answer
// `mode`, applied once the answer comes.
std::optional<LinkStore::ImportResult> importAhead(LinkStore& store, const QString& path,
                                                   LinkStore::ImportMode mode, LinkStore::ImportError* error)
{
    QObject context;
    QEventLoop loop;
    std::optional<LinkStore::ImportResult> result;
    ImportAhead::read(&context, store, path,
                      [&](std::shared_ptr<PreparedImport> prepared, std::shared_ptr<BackupAhead> backup) {
                          result = store.importPrepared(std::move(*prepared), mode, error, backup.get());
                          ImportAhead::finish(std::move(prepared), std::move(backup));
                          loop.quit();
                      });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

class ImportAheadTest : public ::testing::TestWithParam<LinkStore::ImportMode>
{
protected:
    test::TempEnvironment env;
    LinkStore store{Defaults::instance()};
};

// The question does not wait for the bookmarks of the file's links: they are made while it
// is asked, and the import that follows the answer takes the links with them.
TEST_P(ImportAheadTest, TheImportedFileLinksHaveTheirBookmarksAndEveryLinkIsFound)
{
    const QString a = env.writeFile(QStringLiteral("files/a.txt"), "a");
    const QString b = env.writeFile(QStringLiteral("files/b.txt"), "b");
    std::vector<LinkItem> links{
        test::group(QStringLiteral("group"),
                    {fileLink(QStringLiteral("a"), LinkType::File, a),
                     fileLink(QStringLiteral("folder"), LinkType::Folder, QFileInfo(a).absolutePath())}),
        fileLink(QStringLiteral("b"), LinkType::File, b), test::webLink(QStringLiteral("web"))};
    for (int n = 0; n < 600; ++n) {
        // Enough links for the read to split them over threads.
        links.push_back(fileLink(QStringLiteral("more %1").arg(n), LinkType::File, n % 2 ? a : b));
    }
    const QString path = env.writeFile(QStringLiteral("links.mtexport"), aheadExportFile(links));
    store.setLinks({test::webLink(QStringLiteral("mine"))});

    test::LogCapture log;
    LinkStore::ImportError error;
    const std::optional<LinkStore::ImportResult> result = importAhead(store, path, GetParam(), &error);
    ASSERT_TRUE(result) << error.message.toStdString();

    int files = 0;
    forEachAheadLink(store.links(), [this, &files](const LinkItem& link) {
        if (link.type == LinkType::File || link.type == LinkType::Folder) {
            ++files;
            EXPECT_EQ(link.bookmarkData, std::optional<QByteArray>(Bookmarks::create(link.path).data))
                << link.name.toStdString();
        }
        EXPECT_NE(store.link(link.id), nullptr) << link.name.toStdString();
    });
    EXPECT_EQ(files, 603);
    EXPECT_EQ(log.count(QStringLiteral("Link index made anew")), 0) << "the tree taken in was indexed as it came";
}

INSTANTIATE_TEST_SUITE_P(Answers, ImportAheadTest,
                         ::testing::Values(LinkStore::ImportMode::Replace, LinkStore::ImportMode::Merge),
                         [](const auto& info) {
                             return info.param == LinkStore::ImportMode::Replace ? "Replace" : "Merge";
                         });

} // namespace
} // namespace marbletray
