#include "launch/BriskLaunchManager.h"
#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/settings/Defaults.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/ExportSettingsApplier.h"

namespace marbletray {
namespace {

const Log linkStoreSyncSettingsLog("LinkStore");

// This machine's settings in the shape of `remote`: the blocks the file lacks are left out
// of the comparison, as they are left alone by the application.
ExportData localLike(ExportData local, const ExportData& remote)
{
    auto mask = [](auto& mine, const auto& theirs) {
        if (!theirs) {
            mine.reset();
        }
    };
    mask(local.weatherSettings, remote.weatherSettings);
    mask(local.systemInfoSettings, remote.systemInfoSettings);
    mask(local.networkSettings, remote.networkSettings);
    mask(local.wifiSettings, remote.wifiSettings);
    mask(local.clipboardSettings, remote.clipboardSettings);
    mask(local.calendarSettings, remote.calendarSettings);
    mask(local.generalSettings, remote.generalSettings);
    mask(local.briskLaunchEnabled, remote.briskLaunchEnabled);
    mask(local.briskLaunchApps, remote.briskLaunchApps);
    mask(local.widgetOrder, remote.widgetOrder);
    return local;
}

QString describe(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODate);
}

} // namespace

bool LinkStore::takesSettingsOf(const ExportData& document, UndatedSettings undated) const
{
    const std::optional<QDateTime> local = localSettingsModifiedAt();
    const std::optional<QDateTime>& remote = document.settingsModifiedAt;
    if (!remote && (local || undated == UndatedSettings::Kept)) {
        // Settings without a date are no newer than dated ones, nor than any by hand.
        linkStoreSyncSettingsLog.info("Settings distants sans date — settings locaux (%s) conservés",
                                      local ? describe(*local) : QStringLiteral("sans date"));
        return false;
    }
    if (local && remote) {
        // Whole seconds: the file keeps no more. At equal dates both machines keep the same
        // side, the one with the greater encoding, or they would keep their own forever.
        const qint64 l = LinkCoding::wholeSeconds(*local);
        const qint64 r = LinkCoding::wholeSeconds(*remote);
        if (l > r ||
            (l == r && ExportCoding::settingsEncoding(document) <=
                           ExportCoding::settingsEncoding(localLike(currentSettingsExport(), document)))) {
            linkStoreSyncSettingsLog.info(
                "Settings locaux (%s) plus récents ou égaux au distant (%s) — pas d'application",
                describe(*local), describe(*remote));
            return false;
        }
    }
    return true;
}

void LinkStore::applyDatedSettings(const ExportData& document, const std::function<void()>& apply)
{
    if (document.settingsModifiedAt) {
        setLocalSettingsModifiedAt(*document.settingsModifiedAt);
    }
    m_isApplyingRemoteSettings = true;
    apply();
    Dispatch::later(this, [this] { m_isApplyingRemoteSettings = false; });
}

void LinkStore::applySyncSettings(const ExportData& document)
{
    if (!takesSettingsOf(document, UndatedSettings::Taken)) {
        return;
    }
    applyDatedSettings(document, [this, &document] {
        BriskLaunchManager& brisk = BriskLaunchManager::shared();
        if (document.briskLaunchEnabled) {
            brisk.setIsEnabled(*document.briskLaunchEnabled);
        }
        if (const auto& entries = document.briskLaunchApps) {
            // Entries past the last slot are dropped; slots past the end of a short list stay.
            BriskLaunchManager::Slots apps = brisk.apps();
            for (size_t i = 0; i < entries->size() && i < apps.size(); ++i) {
                apps[i] = (*entries)[i];
            }
            brisk.setApps(std::move(apps));
            brisk.save();
        }
        ExportSettingsApplier::applyWidgetBlocks(document);
        if (const auto& general = document.generalSettings) {
            ExportSettingsApplier::applyGeneralDisplay(m_defaults, *general);
            Q_EMIT AppEvents::instance().generalSettingsChanged();
        }
    });
}

} // namespace marbletray
