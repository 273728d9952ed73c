#pragma once

#include "model/LinkItem.h"
#include "platform/desktop/KeyCodes.h"
#include "views/DropPosition.h"
#include "widgets/WidgetType.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace marbletray {

class Defaults;

/// The view state of one settings window: selection, edit texts, presentation flags and
/// mirrors of the general preferences. Each window has its own; a window built anew starts
/// from `initial`. Main thread only.
struct SettingsState
{
    std::optional<LinkItem> selectedLink;
    std::optional<WidgetType> selectedWidget;
    QString editingName;
    bool isEditingURL = false;
    QString editingURL;
    bool showingAddGroup = false;
    QString newGroupName;
    bool launchAtLogin = false;
    bool confirmBeforeQuit = true;
    bool showingImportModeChoice = false;
    std::optional<QByteArray> pendingImportData;
    std::optional<QString> importResultMessage;
    bool showingImportResult = false;
    bool showingInfoView = false;
    QString selectedMenuletIcon = QStringLiteral("link");
    bool globalShortcutEnabled = true;
    /// The hot key in its stored form (key code and modifier bits).
    qint64 shortcutKeyCode = Shortcut::defaultKeyCode;
    qint64 shortcutModifiers = Shortcut::defaultModifiers;
    bool isRecordingShortcut = false;
    bool showingDeleteConfirmation = false;
    std::optional<LinkItem> linkToDelete;
    std::optional<QString> cloudSyncResultMessage;
    bool showingCloudSyncResult = false;
    bool showingLoadOverwriteConfirm = false;
    bool isSyncing = false;
    std::optional<QUuid> dropTargetId;
    DropPosition dropTargetPosition = DropPosition::None;
    std::optional<QUuid> draggedLinkId;
    int selectedSettingsTab = 0;

    /// A fresh state with the preference mirrors read from `defaults` (plain keys, never
    /// debug-aware) and `launchAtLogin` as the autostart reports it.
    static SettingsState initial(const Defaults& defaults, bool launchAtLogin);

    /// "ConfirmBeforeQuit": a stored Boolean, else true.
    static bool readConfirmBeforeQuit(const Defaults& defaults);
    /// "MenuletIcon": a stored text, else "link".
    static QString readMenuletIcon(const Defaults& defaults);
    /// "GlobalShortcutEnabled": a stored Boolean, else true.
    static bool readGlobalShortcutEnabled(const Defaults& defaults);
    /// The stored hot key, read as the registration reads it.
    static Shortcut readShortcut(const Defaults& defaults);
};

} // namespace marbletray
