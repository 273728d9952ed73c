#pragma once

#include "platform/desktop/FileChooser.h"

namespace marbletray {

/// The store's file and folder choices as modal file dialogs.
class FileDialogChooser final : public FileChooser
{
public:
    /// Where the locate dialog of a missing item opens: the nearest folder above
    /// `missingPath` that exists; the home folder for an empty or relative path.
    static QString relocationStartFolder(const QString& missingPath);
    /// A dialog's title from the words that opened it: a button's "Export…" promises a
    /// dialog, the dialog itself is "Export". Trailing dots and spaces go.
    static QString dialogTitle(const QString& message);

    std::optional<QString> chooseRelocation(bool folders, const QString& missingPath,
                                            const QString& message) override;
    std::optional<QString> chooseRootFolder(const QString& startFolder, const QString& message,
                                            const QString& prompt) override;
    std::optional<QString> chooseSyncFolder(const QString& startFolder, const QString& message) override;
    std::optional<QString> chooseCalendarFolder(const QString& startFolder, const QString& message) override;
    std::optional<QString> chooseExportDestination(const QString& suggestedPath,
                                                   const QString& message) override;
    std::optional<QString> chooseCopyDestination(const QString& suggestedPath,
                                                 const QString& message) override;
    std::optional<QString> chooseTextDestination(const QString& suggestedPath,
                                                 const QString& message) override;
    std::optional<QString> chooseRichTextDestination(const QString& suggestedPath,
                                                     const QString& message) override;
    std::optional<QString> chooseImportFile(const QString& startFolder, const QString& message) override;
};

} // namespace marbletray
