#pragma once

#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"
#include "sync/SyncChanges.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace marbletray::test {

inline const QDateTime syncT0(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

/// A link with `stableId` `id`, named `id` unless told, created at `syncT0` and modified
/// `second` seconds later; an address under https://example.org/ unless a path is given.
inline LinkItem syncLink(const QString& id, int second = 0, LinkType type = LinkType::Url,
                         std::optional<QString> path = std::nullopt)
{
    LinkItem link;
    link.id = QUuid::createUuid();
    link.name = id;
    link.type = type;
    link.path =
        path ? *path : (type == LinkType::Group ? QString() : QStringLiteral("https://example.org/") + id);
    link.stableId = id;
    link.createdAt = syncT0;
    link.modifiedAt = syncT0.addSecs(second);
    if (type == LinkType::Group) {
        link.children = std::vector<LinkItem>{};
    }
    return link;
}

inline LinkItem syncGroup(const QString& id, std::vector<LinkItem> members, int second = 0)
{
    LinkItem group = syncLink(id, second, LinkType::Group);
    group.children = std::move(members);
    return group;
}

/// An export document of `links`, as a peer writes it.
inline QByteArray documentOf(const std::vector<LinkItem>& links)
{
    ExportData document;
    document.appVersion = QStringLiteral("1.0");
    document.appBuild = QStringLiteral("1");
    document.exportDate = syncT0.addDays(1);
    document.links = LinkStore::makePortable(links);
    return ExportCoding::encode(document, LinkCoding::exportEncoder());
}

/// The tree as text: names, a group's members in brackets ("G[a b] c").
inline QString shape(const std::vector<LinkItem>& links)
{
    QStringList parts;
    for (const LinkItem& link : links) {
        parts << (link.children && link.isGroup() ? link.name + u'[' + shape(*link.children) + u']'
                                                  : link.name);
    }
    return parts.join(u' ');
}

/// A store in a temporary home with a fixed clock and the English texts.
class SyncChangesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    TempEnvironment env;
    FakeClock::Guard clock = FakeClock::install(syncT0.addDays(2));
    LinkStore store{Defaults::instance()};
};

} // namespace marbletray::test
