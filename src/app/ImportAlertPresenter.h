#pragma once

#include "sync/SyncSetupPrompt.h"

#include <QString>

namespace marbletray {

/// The alerts of opening an export file and of the sync set-up: modal message boxes with
/// plain text, each brought to the front. Tests answer them by their object names.
class ImportAlertPresenter : public SyncSetupPrompt
{
public:
    enum class Choice
    {
        Replace,
        Merge,
        Sync,
        Cancel,
    };

    /// Why a file name handed over says no file to open.
    enum class RefusedName
    {
        HoldsNul, ///< it holds a NUL character, which no file name can hold
        Relative, ///< it starts at no folder this program knows
    };

    ~ImportAlertPresenter() override = default;

    /// "import.fileOpenTitle": Replace All, Merge, Sync or Cancel (the default and Escape
    /// button).
    virtual Choice askImportChoice(const QString& fileName);
    /// "sync.confirmTitle" with the sync summary: true for "sync.apply". Escape cancels; Cancel
    /// is also the default button when the changes remove links.
    virtual bool confirmSync(const QString& summary, bool removesLinks);
    /// "sync.complete" with the sync result text.
    virtual void showSyncResult(const QString& text);
    /// "import.title" with the import summary.
    virtual void showImportResult(const QString& summary);
    /// "import.title" with `message`, a whole sentence of ours saying why a file was not
    /// imported, as a warning.
    virtual void showImportError(const QString& message);
    /// "import.title" with "import.nulInName %@" or "import.relativeName %@" (`why`), as a
    /// warning: a file name that was not opened.
    virtual void showRefusedName(const QString& path, RefusedName why);
    /// "cloudSync.configureChoice.title": use the existing sync file, create a new one, or
    /// Cancel (the default and Escape button: both others change data).
    ConfigureChoice askConfigureChoice() override;
};

} // namespace marbletray
