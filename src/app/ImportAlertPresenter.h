#pragma once

#include <QString>

namespace marbletray {

/// The alerts of opening an export file: modal message boxes with plain text, each
/// brought to the front. Tests answer them by their object names.
class ImportAlertPresenter
{
public:
    enum class Choice
    {
        Replace,
        Merge,
        Sync,
        Cancel,
    };

    virtual ~ImportAlertPresenter() = default;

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
    /// "import.title" with "error.import %@", as a warning.
    virtual void showImportError(const QString& description);
};

} // namespace marbletray
