/*
 * Gives a test its own LinkStore filled with a small tree whose groups nest three deep, plus
 * helpers that look links up by name. SetUp builds the groups from the inside out, since a group
 * takes its finished members. The store is declared last, so it is destroyed first, while the
 * checker and the environment still exist.
 */
#pragma once

#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/FakeExistenceChecker.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "views/LinksEditorState.h"

#include <gtest/gtest.h>

#include <memory>

namespace marbletray::test {

// Top level: A, B, C, G0 { G1 { G2 { x } }, m }, E, Empty {}
class LinksTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<LinkStore>(Defaults::instance());
        LinkItem g2 = group(QStringLiteral("G2"), {webLink("x")});
        g2.customIconColor = QStringLiteral("red");
        LinkItem g1 = group(QStringLiteral("G1"), {g2});
        g1.customIconColor = QStringLiteral("green");
        LinkItem g0 = group(QStringLiteral("G0"), {g1, webLink("m")});
        g0.customIconColor = QStringLiteral("orange");
        store->setLinks(
            {webLink("A"), webLink("B"), webLink("C"), g0, webLink("E"), group(QStringLiteral("Empty"))});
        store->saveLinks(false);
    }

    // The name has to be in the tree: the found link is dereferenced straight away.
    QUuid id(const char* name) const { return byName(store->links(), QString::fromUtf8(name))->id; }
    QStringList topNames() const { return names(store->links()); }
    QStringList childNames(const char* name) const
    {
        // A name not in the tree gives an empty list, just as an empty group does.
        const LinkItem* node = byName(store->links(), QString::fromUtf8(name));
        return node && node->children ? names(*node->children) : QStringList();
    }

    TempEnvironment env;
    FakeExistenceChecker checker;
    LinksEditorState state;
    std::unique_ptr<LinkStore> store;
};

} // namespace marbletray::test
