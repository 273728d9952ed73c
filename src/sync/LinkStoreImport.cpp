#include "launch/BriskLaunchManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/desktop/KeyCodes.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "sync/BackupAhead.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/ExportSettingsApplier.h"
#include "sync/ImportValidation.h"
#include "sync/PreparedImport.h"
#include "sync/ReplacePlan.h"

#include <tuple>

namespace marbletray {
namespace {

const Log linkStoreImportLog("LinkStore");

void stamp(std::vector<LinkItem>& links, const QDateTime& date)
{
    for (LinkItem& link : links) {
        link.modifiedAt = date;
        if (link.children) {
            stamp(link.children->edit(), date);
        }
    }
}

// Merge imports add copies beside what the tree holds: each gets its own `id`, and its own
// `stableId` where that identity is taken already.
void freshIdentities(std::vector<LinkItem>& links, QSet<QString>& taken)
{
    for (LinkItem& link : links) {
        link.id = QUuid::createUuid();
        if (taken.contains(link.stableId)) {
            link.stableId = newUuidString();
        }
        taken.insert(link.stableId);
        if (link.children) {
            freshIdentities(link.children->edit(), taken);
        }
    }
}

} // namespace

// A link that lost a branch for depth lies too deep for import as well: it is skipped and
// counted, as every link the validator refuses.
static_assert(ImportValidation::maxImportDepth <= LinkItem::maxTreeDepth);

bool LinkStore::isValidLink(const LinkItem& link, qint64 depth)
{
    return ImportValidation::isValidLink(link, depth);
}

QString LinkStore::ImportError::text(const char* fileFaultKey) const
{
    return linksTooLarge ? message : Sentence::text(fileFaultKey, message);
}

std::optional<LinkStore::ImportResult> LinkStore::importJSON(const QByteArray& data, ImportMode mode,
                                                             ImportError* error)
{
    return importPrepared(PreparedImport::read(data), mode, error);
}

std::optional<LinkStore::ImportResult> LinkStore::importPrepared(PreparedImport prepared, ImportMode mode,
                                                                 ImportError* error, BackupAhead* ahead)
{
    auto failWith = [error](ImportError why) -> std::optional<ImportResult> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    prepared.takeDecoded();
    if (!prepared.ok()) {
        return failWith({prepared.fileError.isEmpty() ? prepared.error : prepared.fileError});
    }
    const std::optional<ExportData>& document = prepared.document;
    const LinkCoding::ReadReport& report = prepared.report;
    // What the tree cannot hold (too deep, or members of a record that is not a group) is
    // kept before anything changes; without that copy nothing does.
    for (const auto& [leftOut, stored, why] :
         {std::tuple{&report.tooDeep, &report.tooDeepStored, LeftOut::TooDeep},
          std::tuple{&report.strayMembers, &report.strayMembersStored, LeftOut::NotInGroup}}) {
        if (leftOut->empty()) {
            continue;
        }
        QString keepError;
        const std::optional<QString> kept = keepLinksAside(*stored, why, &keepError);
        if (!kept) {
            linkStoreImportLog.error("Import annulé : liens écartés non sauvegardés — %{public}s", keepError);
            return failWith({keepError});
        }
        if (why == LeftOut::TooDeep) {
            linkStoreImportLog.info(
                "Import : %{public}lld branche(s) trop profonde(s) écartée(s), gardée(s) dans %s",
                static_cast<long long>(leftOut->size()), *kept);
        } else {
            linkStoreImportLog.info("Import : %{public}lld membre(s) d'un lien qui n'est pas un groupe "
                                    "écarté(s), gardé(s) dans %s",
                                    static_cast<long long>(leftOut->size()), *kept);
        }
        noteKeptAside(*kept);
    }

    ImportResult result;
    result.skippedCount = prepared.skippedCount;
    if (mode == ImportMode::Replace) {
        // The replace worked out ahead holds while the tree is the one it was worked out on.
        std::optional<ReplacePlan> plan;
        if (!(ahead && ahead->keepIfCurrent(*this, &plan))) {
            ImportError backupError;
            if (!writeBackup(&backupError)) {
                linkStoreImportLog.error("Import annulé : sauvegarde impossible — %{public}s",
                                         backupError.message);
                return failWith(std::move(backupError));
            }
        }
        result.importedCount = applyReplace(
            plan ? std::move(*plan) : ReplacePlan::make(std::move(prepared.readyLinks()), m_links));
    } else {
        result.importedCount = applyMerge(std::move(prepared.readyLinks()));
    }
    if (document) {
        result.hasVersionMismatch = document->version > ExportData::currentVersion;
        // The sync file's last change is not this document's: an export file's date says
        // nothing of the sync file, and a read of the sync file records its own.
        applyImportedSettings(*document, mode, result);
    }
    // What is left of it (the identities, the report) is freed on a worker.
    Dispatch::letGo(std::move(prepared));
    return result;
}

qint64 LinkStore::applyReplace(ReplacePlan plan)
{
    // Imported links restore: dated now, they outlive the tombstones a sync file still
    // carries for them, and their own tombstones go.
    const QDateTime date = now();
    stamp(plan.links, date);
    for (const QString& id : std::as_const(plan.dropped)) {
        m_deletedTombstones[id] = date;
    }
    std::erase_if(m_deletedTombstones,
                  [&plan](const auto& tombstone) { return plan.importedIds.contains(tombstone.first); });
    saveTombstones();
    const qint64 count = countAllLinks(plan.links);
    std::vector<LinkItem> added = plan.links;
    setLinks(std::move(plan.links), std::move(plan.index));
    // The ids of a large tree are freed on a worker.
    Dispatch::letGo(std::move(plan));
    finishImport(added);
    return count;
}

qint64 LinkStore::applyMerge(std::vector<LinkItem> imported)
{
    stamp(imported, now());
    std::vector<LinkItem> added = filterNewLinks(imported, m_links);
    QSet<QString> taken = collectAllStableIds(m_links);
    freshIdentities(added, taken);
    for (const QString& id : collectAllStableIds(added)) {
        m_deletedTombstones.erase(id);
    }
    saveTombstones();
    const qint64 count = countAllLinks(added);
    std::vector<LinkItem> tree = m_links;
    tree.insert(tree.end(), added.begin(), added.end());
    setLinks(std::move(tree));
    finishImport(added);
    return count;
}

void LinkStore::finishImport(const std::vector<LinkItem>& added)
{
    saveLinks(true);
    forEachNode(added, [](const LinkItem& node) {
        if (node.type == LinkType::Note) {
            Q_EMIT AppEvents::instance().noteContentDidChange(node.id, QUuid());
        }
    });
}

void LinkStore::applyImportedSettings(const ExportData& document, ImportMode mode, ImportResult& result)
{
    if (!document.carriesSettings()) {
        return;
    }
    if (mode == ImportMode::Replace) {
        result.briskLaunchImported = applyImportedBlocks(document, mode);
        result.settings = ImportedSettings::Replaced;
        return;
    }
    // A merge takes newer settings only, as a sync does, and keeps their date: dated now,
    // older settings would go to every machine as the newest.
    if (!takesSettingsOf(document, UndatedSettings::Kept)) {
        result.settings = ImportedSettings::Kept;
        return;
    }
    applyDatedSettings(document,
                       [&] { result.briskLaunchImported = applyImportedBlocks(document, mode); });
    result.settings = ImportedSettings::Taken;
}

qint64 LinkStore::applyImportedBlocks(const ExportData& document, ImportMode mode)
{
    qint64 briskImported = 0;
    BriskLaunchManager& brisk = BriskLaunchManager::shared();
    if (document.briskLaunchEnabled) {
        brisk.setIsEnabled(*document.briskLaunchEnabled);
    }
    if (const auto& entries = document.briskLaunchApps) {
        BriskLaunchManager::Slots apps = brisk.apps();
        for (size_t i = 0; i < entries->size() && i < size_t(BriskLaunchManager::maxSlots); ++i) {
            const std::optional<BriskLaunchApp>& entry = (*entries)[i];
            if (!entry) {
                if (mode == ImportMode::Replace) {
                    apps[i].reset();
                }
            } else if (entry->isWeb() ||
                       (entry->bundleIdentifier && brisk.knowsApplication(*entry->bundleIdentifier))) {
                // An application counts when this machine has it under the same id.
                apps[i] = entry;
                ++briskImported;
            }
        }
        brisk.setApps(std::move(apps));
        brisk.save();
    }
    ExportSettingsApplier::applyWidgetBlocks(document);
    if (const auto& general = document.generalSettings) {
        ExportSettingsApplier::applyGeneralDisplay(m_defaults, *general);
        if (general->globalShortcutEnabled) {
            m_defaults.setValue(QStringLiteral("GlobalShortcutEnabled"), *general->globalShortcutEnabled);
        }
        // 0 means "unset" in the file; a shortcut that could not be registered is not taken.
        const qint64 keyCode = general->globalShortcutKeyCode.value_or(0);
        const qint64 modifiers = general->globalShortcutModifiers.value_or(0);
        if (keyCode != 0 || modifiers != 0) {
            const Shortcut stored =
                KeyCodes::fromSettings(m_defaults.intValue(QStringLiteral("GlobalShortcutKeyCode")),
                                       m_defaults.intValue(QStringLiteral("GlobalShortcutModifiers")));
            const Shortcut shortcut{keyCode != 0 ? keyCode : stored.keyCode,
                                    modifiers != 0 ? modifiers : stored.modifiers};
            if (KeyCodes::isAcceptable(shortcut)) {
                if (keyCode != 0) {
                    m_defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), keyCode);
                }
                if (modifiers != 0) {
                    m_defaults.setValue(QStringLiteral("GlobalShortcutModifiers"), modifiers);
                }
            } else {
                linkStoreImportLog.info(
                    "Import : raccourci refusé (touche %{public}lld, modificateurs %{public}lld)",
                    static_cast<long long>(shortcut.keyCode), static_cast<long long>(shortcut.modifiers));
            }
        }
        Q_EMIT AppEvents::instance().globalShortcutChanged();
        Q_EMIT AppEvents::instance().generalSettingsChanged();
    }
    return briskImported;
}

} // namespace marbletray
