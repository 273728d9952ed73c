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
        Cancel,
    };

    virtual ~ImportAlertPresenter() = default;

    /// "import.fileOpenTitle": Replace All, Merge or Cancel (the default and Escape button).
    virtual Choice askImportChoice(const QString& fileName);
    /// "import.title" with the import summary.
    virtual void showImportResult(const QString& summary);
    /// "import.title" with "error.import %@", as a warning.
    virtual void showImportError(const QString& description);
};

} // namespace marbletray
