#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace marbletray {

/// The file and folder choices that store operations ask the user for. The store stays
/// free of widgets; the application supplies an implementation with file dialogs and the
/// tests a scripted one.
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    /// Asks for the new location of a broken link: a folder when `folders` is true, a file
    /// otherwise, one item, with `message` shown, starting near `missingPath` (the link's
    /// path, which need not exist). The chosen absolute path, or none when the user
    /// cancelled.
    virtual std::optional<QString> chooseRelocation(bool folders, const QString& missingPath,
                                                    const QString& message) = 0;

    /// Asks for one folder to grant as a root folder, starting at `startFolder`, with
    /// `message` shown and `prompt` on the confirming button. The chosen absolute path, or
    /// none when the user cancelled.
    virtual std::optional<QString> chooseRootFolder(const QString& startFolder, const QString& message,
                                                    const QString& prompt) = 0;

    // The preferences' choices. A chooser that offers no dialog for them answers as a user
    // who cancelled: nothing is chosen, nothing happens.

    /// Asks for the folder that holds the sync file, starting at `startFolder`, with
    /// `message` shown. The chosen absolute path, or none.
    virtual std::optional<QString> chooseSyncFolder(const QString& startFolder, const QString& message)
    {
        Q_UNUSED(startFolder)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// Asks where to write an export file ("*.mtexport"), proposing `suggestedPath`. The
    /// chosen absolute path, ending in ".mtexport" (added to a name typed with another
    /// suffix), or none; a file already at that path is one the user was asked about.
    virtual std::optional<QString> chooseExportDestination(const QString& suggestedPath,
                                                           const QString& message)
    {
        Q_UNUSED(suggestedPath)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// Asks for a folder of calendar files to read, starting at `startFolder`, with `message`
    /// shown. The chosen absolute path, or none.
    virtual std::optional<QString> chooseCalendarFolder(const QString& startFolder, const QString& message)
    {
        Q_UNUSED(startFolder)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// Asks where to write a copy of data kept aside (a JSON file), proposing
    /// `suggestedPath`. The chosen absolute path, a name typed with a suffix kept as it is, or
    /// none; a file already at that path is one the user was asked about.
    virtual std::optional<QString> chooseCopyDestination(const QString& suggestedPath, const QString& message)
    {
        Q_UNUSED(suggestedPath)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// Asks where to write a text file, proposing `suggestedPath`. The chosen absolute path,
    /// a name typed with a suffix kept as it is, or none; a file already at that path is one
    /// the user was asked about.
    virtual std::optional<QString> chooseTextDestination(const QString& suggestedPath, const QString& message)
    {
        Q_UNUSED(suggestedPath)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// The same for an RTF document.
    virtual std::optional<QString> chooseRichTextDestination(const QString& suggestedPath,
                                                             const QString& message)
    {
        Q_UNUSED(suggestedPath)
        Q_UNUSED(message)
        return std::nullopt;
    }
    /// Asks for an existing export file ("*.mtexport") to import, starting at `startFolder`.
    /// The chosen absolute path, or none.
    virtual std::optional<QString> chooseImportFile(const QString& startFolder, const QString& message)
    {
        Q_UNUSED(startFolder)
        Q_UNUSED(message)
        return std::nullopt;
    }
};

} // namespace marbletray
