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
        Cancel,
    };

    ~ImportAlertPresenter() override = default;

    /// "import.fileOpenTitle": Replace All, Merge or Cancel (the default and Escape button).
    virtual Choice askImportChoice(const QString& fileName);
    /// "import.title" with the import summary.
    virtual void showImportResult(const QString& summary);
    /// "import.title" with "error.import %@", as a warning.
    virtual void showImportError(const QString& description);
    /// "cloudSync.configureChoice.title": use the existing sync file, create a new one, or
    /// Cancel (the default and Escape button: both others change data).
    ConfigureChoice askConfigureChoice() override;
};

} // namespace marbletray
