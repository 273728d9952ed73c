/*
 * Builds the modal questions and notices for opening an export file and for setting up sync. Each
 * question fills a message box, names the box and its buttons, then hands ownership to a shared
 * helper that shows it, raises it and waits. The answer comes back as the object name of the
 * clicked button, so those names steer the result and must match the strings compared afterwards.
 * A name that matches nothing ends as Cancel or false. Nothing is kept between calls.
 */
#include "app/ImportAlertPresenter.h"

#include "app/MenuBarManager.h"
#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"

#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

namespace marbletray {
namespace {

// Shown in front, whatever window is active; the name of the button clicked.
QString runForward(std::unique_ptr<PlainMessageBox> box)
{
    // The box is shown first so that there is a window to raise and activate. Asking comes last
    // because it takes the box over: `box` must not be used after the move.
    box->show();
    MenuBarManager::activateApp(box.get());
    return PlainMessageBox::ask(std::move(box));
}

// A message in front: `titleKey` over `text`, with OK.
void showForward(QMessageBox::Icon icon, const char* titleKey, const char* name, const QString& text)
{
    const QString title = Strings::text(QString::fromLatin1(titleKey));
    auto box = std::make_unique<PlainMessageBox>(icon, title, title);
    box->setObjectName(QString::fromLatin1(name));
    box->setInformativeText(text);
    // The clicked name is dropped, since a notice has the same outcome however it is closed.
    runForward(std::move(box));
}

} // namespace

// `fileName` fills the first %@ of the sentence and the mode description the second, so a
// translation needs both places.
ImportAlertPresenter::Choice ImportAlertPresenter::askImportChoice(const QString& fileName)
{
    auto box = std::make_unique<PlainMessageBox>(QMessageBox::Information,
                                                 Strings::text(QStringLiteral("import.fileOpenTitle")),
                                                 Strings::text(QStringLiteral("import.fileOpenTitle")));
    box->setObjectName(QStringLiteral("importChoiceMessageBox"));
    // What Merge and Replace All do is said in the words of Import…'s question.
    box->setInformativeText(
        Sentence::text("import.fileOpenChoice %@ %@", fileName,
                       OwnWords(Strings::text(QStringLiteral("import.modeDescription")))));
    QPushButton* replace =
        box->addButton(Strings::text(QStringLiteral("import.replaceAll")), QMessageBox::DestructiveRole);
    QPushButton* merge =
        box->addButton(Strings::text(QStringLiteral("import.merge")), QMessageBox::AcceptRole);
    // Merge and Sync share AcceptRole, so the role could not tell them apart; the object names do.
    QPushButton* sync = box->addButton(Strings::text(QStringLiteral("import.sync")), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    // Set before the box runs and spelled as in the comparisons below: changing one side alone
    // would silently turn that answer into Cancel.
    replace->setObjectName(QStringLiteral("replacePushButton"));
    merge->setObjectName(QStringLiteral("mergePushButton"));
    sync->setObjectName(QStringLiteral("syncPushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // Replacing is destructive: Return and Escape both cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The buttons belong to the box, so their pointers are not used past this move; only the name
    // is.
    const QString clicked = runForward(std::move(box));
    if (clicked == QLatin1String("replacePushButton")) {
        return Choice::Replace;
    }
    if (clicked == QLatin1String("mergePushButton")) {
        return Choice::Merge;
    }
    if (clicked == QLatin1String("syncPushButton")) {
        return Choice::Sync;
    }
    // Reached for the cancel button and for any unmatched name, so an unexpected answer never
    // picks an import mode.
    return Choice::Cancel;
}

// The caller decides `removesLinks`; it is not checked against `summary`. With true, Return clicks
// "cancelPushButton" and the result is false; with false, Return clicks "applyPushButton" and the
// result is true.
bool ImportAlertPresenter::confirmSync(const QString& summary, bool removesLinks)
{
    auto box = std::make_unique<PlainMessageBox>(QMessageBox::Information,
                                                 Strings::text(QStringLiteral("sync.confirmTitle")),
                                                 Strings::text(QStringLiteral("sync.confirmTitle")));
    box->setObjectName(QStringLiteral("syncConfirmMessageBox"));
    box->setInformativeText(summary);
    QPushButton* apply = box->addButton(Strings::text(QStringLiteral("sync.apply")), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    apply->setObjectName(QStringLiteral("applyPushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // Removing links is destructive: then Return cancels too.
    box->setDefaultButton(removesLinks ? cancel : apply);
    box->setEscapeButton(cancel);
    const QString clicked = runForward(std::move(box));
    return clicked == QLatin1String("applyPushButton");
}

void ImportAlertPresenter::showSyncResult(const QString& text)
{
    showForward(QMessageBox::Information, "sync.complete", "syncResultMessageBox", text);
}

void ImportAlertPresenter::showImportResult(const QString& summary)
{
    showForward(QMessageBox::Information, "import.title", "importResultMessageBox", summary);
}

// Shares its title with the import result; the warning icon and its own object name tell the two
// apart.
void ImportAlertPresenter::showImportError(const QString& message)
{
    showForward(QMessageBox::Warning, "import.title", "importErrorMessageBox", message);
}

void ImportAlertPresenter::showRefusedName(const QString& path, RefusedName why)
{
    // Every reason but HoldsNul gets the relative-path wording, so a new enum value would need its
    // own branch. The %@ is part of the key and receives `path`.
    const char* key = why == RefusedName::HoldsNul ? "import.nulInName %@" : "import.relativeName %@";
    showForward(QMessageBox::Warning, "import.title", "refusedNameMessageBox", Sentence::text(key, path));
}

SyncSetupPrompt::ConfigureChoice ImportAlertPresenter::askConfigureChoice()
{
    // Starts without a standard icon because a drawn symbol is set below.
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::NoIcon, Strings::text(QStringLiteral("cloudSync.configureChoice.title")),
        Strings::text(QStringLiteral("cloudSync.configureChoice.title")));
    box->setObjectName(QStringLiteral("configureChoiceMessageBox"));
    box->setInformativeText(Strings::text(QStringLiteral("cloudSync.configureChoice.message")));
    // The colour comes from the box's own palette, so the box must exist first and the symbol
    // matches its text.
    box->setIconPixmap(QPixmap::fromImage(
        Symbols::image(QStringLiteral("cloud.fill"), 48, box->palette().color(QPalette::WindowText))));
    QPushButton* useExisting = box->addButton(
        Strings::text(QStringLiteral("cloudSync.configureChoice.useExisting")), QMessageBox::AcceptRole);
    QPushButton* createNew = box->addButton(
        Strings::text(QStringLiteral("cloudSync.configureChoice.createNew")), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    useExisting->setObjectName(QStringLiteral("useExistingPushButton"));
    createNew->setObjectName(QStringLiteral("createNewPushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // Either answer changes data (an import follows, or the file is replaced): Return and
    // Escape both cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    const QString clicked = runForward(std::move(box));
    if (clicked == QLatin1String("useExistingPushButton")) {
        return ConfigureChoice::UseExisting;
    }
    if (clicked == QLatin1String("createNewPushButton")) {
        return ConfigureChoice::CreateNew;
    }
    return ConfigureChoice::Cancel;
}

} // namespace marbletray
