#pragma once

#include <QString>

class QWidget;

namespace marbletray {

/// The questions and messages of the preferences window: modal message boxes over the
/// window, plain text, destructive answers never the default. Tests answer them by
/// overriding the members.
class PreferencesAlertPresenter
{
public:
    enum class ImportChoice
    {
        Replace,
        Merge,
        Cancel,
    };

    virtual ~PreferencesAlertPresenter() = default;

    /// "cloudSync.loadConfirmTitle": true for "cloudSync.loadConfirmAction"; Cancel is the
    /// default and the Escape button.
    virtual bool confirmLoadReplace(QWidget* parent);
    /// Asked when "Sync now" finds a sync file it cannot use: "cloudSync.replaceUnusable.title"
    /// over what replacing it loses (`newerFormat`: a newer program's file). True for
    /// "cloudSync.replaceUnusable.action"; Cancel is the default and the Escape button.
    virtual bool confirmReplaceUnusableSyncFile(QWidget* parent, bool newerFormat);
    /// How to bring in a file's links: "import.howTo" with Replace All, Merge (when
    /// `offerMerge`) and Cancel, the default and Escape button. `refusal`, when not empty,
    /// says why a merge was refused and comes first.
    virtual ImportChoice askImportMode(QWidget* parent, const QString& refusal, bool offerMerge);
    /// A result: the localised `titleKey` over `message` (plain text); a warning when
    /// `warning`.
    virtual void showMessage(QWidget* parent, const QString& titleKey, const QString& message, bool warning);
    /// An export written: "export.title" over "backup.exportSuccess %@" with `path` on one
    /// line, never broken at its slashes.
    virtual void showExported(QWidget* parent, const QString& path);
};

} // namespace marbletray
