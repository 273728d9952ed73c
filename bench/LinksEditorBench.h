#pragma once

#include "app/MenuBarManager.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/ExistenceChecker.h"
#include "settings/SettingsView.h"

namespace marbletray::bench {

/// The settings window of `manager` made as the program makes it: the links editor, opening
/// through `workspace` and checking paths with `checker`.
inline void makeLinksEditors(MenuBarManager& manager, Workspace& workspace, ExistenceChecker& checker)
{
    manager.setSettingsContentFactory(
        [&workspace, &checker](MenuBarManager::SettingsMode mode, LinkStore& linkStore) -> QWidget* {
            if (mode != MenuBarManager::SettingsMode::Content) {
                return nullptr;
            }
            return new SettingsView(SettingsView::Mode::Content, linkStore, workspace, nullptr, &checker);
        });
}

/// Both settings windows of `manager` made as the program makes them: the links editor and
/// the preferences (with the program's own file dialogs and message boxes), opening through
/// `workspace` and checking paths with `checker`.
inline void makeSettingsWindows(MenuBarManager& manager, Workspace& workspace, ExistenceChecker& checker)
{
    manager.setSettingsContentFactory(
        [&workspace, &checker](MenuBarManager::SettingsMode mode, LinkStore& linkStore) -> QWidget* {
            const SettingsView::Mode viewMode = mode == MenuBarManager::SettingsMode::Content
                                                    ? SettingsView::Mode::Content
                                                    : SettingsView::Mode::Settings;
            return new SettingsView(viewMode, linkStore, workspace, nullptr, &checker);
        });
}

} // namespace marbletray::bench
