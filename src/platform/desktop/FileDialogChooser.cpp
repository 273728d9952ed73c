#include "platform/desktop/FileDialogChooser.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/files/FileStamp.h"
#include "platform/look/Sentence.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace marbletray {

namespace {

// The chosen path goes back as soon as the dialog has closed: Qt's tear-down of a file dialog
// (its folder model's thread, its own settings written to disk) waits for the next turn of the
// event loop, beside whatever the caller starts with the path.
struct DeleteLater
{
    void operator()(QFileDialog* dialog) const { dialog->deleteLater(); }
};
using Dialog = std::unique_ptr<QFileDialog, DeleteLater>;

Dialog newDialog()
{
    return Dialog(new QFileDialog);
}

// Runs the dialog modally; the one chosen absolute path, or none when cancelled.
std::optional<QString> runDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(chosen.constFirst()).absoluteFilePath());
}

/// What a save dialog does with a name typed with a suffix other than its kind's.
enum class Suffix
{
    AsTyped,  ///< kept: the file is written under the very name typed
    Required, ///< the kind's suffix is added after it
};

// Whether the user agrees to replace what is at `path`: asked by its name, with its folder.
bool confirmReplace(const QString& path, const QString& title)
{
    const QFileInfo entry(path);
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::Warning, title, Sentence::text("fileDialog.replaceQuestion %@", entry.fileName()));
    box->setObjectName(QStringLiteral("replaceFileMessageBox"));
    box->setInformativeLine(
        [](const QString& shown) { return Sentence::text("fileDialog.replaceFolder %@", shown); },
        QDir::toNativeSeparators(entry.absolutePath()));
    // Replacing loses the file: never what a key does.
    return PlainMessageBox::askToAct(std::move(box), Strings::text(QStringLiteral("fileDialog.replace")),
                                     QStringLiteral("replacePushButton"));
}

/// A save dialog for one kind of file, opening where `suggestedPath` points.
std::optional<QString> chooseSaveDestination(const QString& suggestedPath, const QString& message,
                                             const QString& nameFilter, const QString& suffix, Suffix rule)
{
    const Dialog dialog = newDialog();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(FileDialogChooser::dialogTitle(message));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(suffix);
    dialog->setDirectory(QFileInfo(suggestedPath).absolutePath());
    dialog->selectFile(QFileInfo(suggestedPath).fileName());
    for (;;) {
        const std::optional<QString> chosen = runDialog(*dialog);
        if (!chosen || rule == Suffix::AsTyped || QFileInfo(*chosen).suffix() == suffix)
            return chosen;
        // Qt adds the default suffix only to a name without any ("links", not "links.txt"), and
        // the dialog, Qt's or the desktop's, asked about the name as typed: the name written is
        // asked about here.
        const QString named = *chosen + QLatin1Char('.') + suffix;
        // Anything there counts, a link to nothing included.
        if (!FileStamp::ofPath(named).exists || confirmReplace(named, dialog->windowTitle()))
            return named;
        // Kept: back to the dialog with the name as typed, as its own question does.
        dialog->setDirectory(QFileInfo(*chosen).absolutePath());
        dialog->selectFile(QFileInfo(*chosen).fileName());
    }
}

} // namespace

QString FileDialogChooser::dialogTitle(const QString& message)
{
    QString title = message;
    while (!title.isEmpty() &&
           (title.endsWith(QChar(0x2026)) || title.endsWith(QLatin1Char('.')) || title.back().isSpace())) {
        title.chop(1);
    }
    return title;
}

QString FileDialogChooser::relocationStartFolder(const QString& missingPath)
{
    if (missingPath.isEmpty() || QDir::isRelativePath(missingPath)) {
        return QDir::homePath();
    }
    // The item is usually gone with some of its folders (a renamed or unmounted parent).
    QString folder = QFileInfo(QDir::cleanPath(missingPath)).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            return QDir::homePath();
        }
        folder = parent;
    }
    return folder;
}

std::optional<QString> FileDialogChooser::chooseRelocation(bool folders, const QString& missingPath,
                                                           const QString& message)
{
    const Dialog dialog = newDialog();
    // Near the missing item, not in the process's working folder.
    dialog->setDirectory(relocationStartFolder(missingPath));
    dialog->setWindowModality(Qt::ApplicationModal);
    // The message is the question itself: the title is the one place every dialog style shows.
    dialog->setWindowTitle(FileDialogChooser::dialogTitle(message));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (folders) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return runDialog(*dialog);
}

std::optional<QString> FileDialogChooser::chooseRootFolder(const QString& startFolder, const QString& message,
                                                           const QString& prompt)
{
    const Dialog dialog = newDialog();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(FileDialogChooser::dialogTitle(message));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    return runDialog(*dialog);
}

std::optional<QString> FileDialogChooser::chooseSyncFolder(const QString& startFolder, const QString& message)
{
    return chooseRootFolder(startFolder.isEmpty() ? QDir::homePath() : startFolder, message, QString());
}

std::optional<QString> FileDialogChooser::chooseCalendarFolder(const QString& startFolder,
                                                               const QString& message)
{
    return chooseRootFolder(startFolder.isEmpty() ? QDir::homePath() : startFolder, message, QString());
}

std::optional<QString> FileDialogChooser::chooseExportDestination(const QString& suggestedPath,
                                                                  const QString& message)
{
    return chooseSaveDestination(suggestedPath, message, QStringLiteral("marbleTray (*.mtexport)"),
                                 QStringLiteral("mtexport"), Suffix::Required);
}

std::optional<QString> FileDialogChooser::chooseCopyDestination(const QString& suggestedPath,
                                                                const QString& message)
{
    return chooseSaveDestination(suggestedPath, message, QStringLiteral("JSON (*.json)"),
                                 QStringLiteral("json"), Suffix::AsTyped);
}

std::optional<QString> FileDialogChooser::chooseTextDestination(const QString& suggestedPath,
                                                                const QString& message)
{
    return chooseSaveDestination(suggestedPath, message, QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("txt"), Suffix::AsTyped);
}

std::optional<QString> FileDialogChooser::chooseRichTextDestination(const QString& suggestedPath,
                                                                    const QString& message)
{
    return chooseSaveDestination(suggestedPath, message, QStringLiteral("RTF (*.rtf)"), QStringLiteral("rtf"),
                                 Suffix::AsTyped);
}

std::optional<QString> FileDialogChooser::chooseImportFile(const QString& startFolder, const QString& message)
{
    const Dialog dialog = newDialog();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(FileDialogChooser::dialogTitle(message));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("marbleTray (*.mtexport)"));
    dialog->setDirectory(startFolder.isEmpty() ? QDir::homePath() : startFolder);
    return runDialog(*dialog);
}

} // namespace marbletray
