#include "settings/preferences/PreferencesAlertPresenter.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"

#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <memory>
#include <utility>

namespace marbletray {
namespace {

// Window-modal over the preferences.
void run(QMessageBox& box, QWidget* parent)
{
    if (parent) {
        box.setWindowModality(Qt::WindowModal);
    }
    box.exec();
}

std::unique_ptr<QMessageBox> importQuestion(QWidget* parent, const QString& refusal, bool offerMerge)
{
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::NoIcon, Strings::text(QStringLiteral("import.howTo")),
        Strings::text(QStringLiteral("import.howTo")), QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("importModeMessageBox"));
    box->setIconPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("square.and.arrow.down"), 28,
                                                         box->palette().color(QPalette::Highlight))));
    const QString description = Strings::text(QStringLiteral("import.modeDescription"));
    box->setInformativeText(refusal.isEmpty() ? description : refusal + QLatin1Char('\n') + description);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    if (offerMerge) {
        QPushButton* merge =
            box->addButton(Strings::text(QStringLiteral("import.merge")), QMessageBox::AcceptRole);
        merge->setObjectName(QStringLiteral("mergePushButton"));
    }
    QPushButton* replace =
        box->addButton(Strings::text(QStringLiteral("import.replaceAll")), QMessageBox::DestructiveRole);
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    replace->setObjectName(QStringLiteral("replacePushButton"));
    // Replacing every link is never what Return does.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

} // namespace

ReadyQuestion::ReadyQuestion(QMessageBox* box)
    : m_box(box)
{}

ReadyQuestion::ReadyQuestion(ReadyQuestion&& other) noexcept
    : m_box(std::exchange(other.m_box, nullptr))
{}

ReadyQuestion& ReadyQuestion::operator=(ReadyQuestion&& other) noexcept
{
    if (this != &other) {
        delete m_box.data();
        m_box = std::exchange(other.m_box, nullptr);
    }
    return *this;
}

ReadyQuestion::~ReadyQuestion()
{
    delete m_box.data();
}

QMessageBox* ReadyQuestion::take()
{
    return std::exchange(m_box, nullptr).data();
}

bool PreferencesAlertPresenter::confirmLoadReplace(QWidget* parent)
{
    PlainMessageBox box(QMessageBox::Warning, Strings::text(QStringLiteral("cloudSync.loadConfirmTitle")),
                        Strings::text(QStringLiteral("cloudSync.loadConfirmTitle")), QMessageBox::NoButton,
                        parent);
    box.setObjectName(QStringLiteral("loadConfirmMessageBox"));
    box.setInformativeText(Strings::text(QStringLiteral("cloudSync.loadConfirmMessage")));
    QPushButton* load = box.addButton(Strings::text(QStringLiteral("cloudSync.loadConfirmAction")),
                                      QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box.addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    load->setObjectName(QStringLiteral("loadPushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // Loading replaces every local link: Return and Escape both cancel.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    run(box, parent);
    return box.clickedButton() == load;
}

bool PreferencesAlertPresenter::confirmReplaceUnusableSyncFile(QWidget* parent, bool newerFormat)
{
    const QString title = Strings::text(QStringLiteral("cloudSync.replaceUnusable.title"));
    PlainMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("replaceSyncFileMessageBox"));
    box.setInformativeText(Strings::text(newerFormat ? QStringLiteral("cloudSync.replaceNewer.message")
                                                     : QStringLiteral("cloudSync.replaceUnusable.message")));
    QPushButton* replace = box.addButton(Strings::text(QStringLiteral("cloudSync.replaceUnusable.action")),
                                         QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box.addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    replace->setObjectName(QStringLiteral("replacePushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // What every machine holds is written over: Return and Escape both cancel.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    run(box, parent);
    return box.clickedButton() == replace;
}

PreferencesAlertPresenter::ImportChoice PreferencesAlertPresenter::askImportMode(QWidget* parent,
                                                                                 const QString& refusal,
                                                                                 bool offerMerge,
                                                                                 ReadyQuestion ready)
{
    std::unique_ptr<QMessageBox> box(ready.take());
    if (box && (!refusal.isEmpty() || !offerMerge || box->parentWidget() != parent)) {
        box.reset();
    }
    if (!box) {
        box = importQuestion(parent, refusal, offerMerge);
    }
    const QPointer<QMessageBox> alive(box.get());
    run(*box, parent);
    if (!alive) {
        // Its window went while it was asked, and took it along.
        (void)box.release();
        return ImportChoice::Cancel;
    }
    const QAbstractButton* clicked = box->clickedButton();
    if (clicked != nullptr && clicked == box->findChild<QPushButton*>(QStringLiteral("replacePushButton"))) {
        return ImportChoice::Replace;
    }
    if (clicked != nullptr && clicked == box->findChild<QPushButton*>(QStringLiteral("mergePushButton"))) {
        return ImportChoice::Merge;
    }
    return ImportChoice::Cancel;
}

ReadyQuestion PreferencesAlertPresenter::prepareImportQuestion(QWidget* parent)
{
    std::unique_ptr<QMessageBox> box = importQuestion(parent, QString(), true);
    if (parent) {
        box->setWindowModality(Qt::WindowModal);
    }
    // What its show would do first: the style's polish, the layout's sizes, the window.
    box->ensurePolished();
    if (QLayout* layout = box->layout()) {
        layout->activate();
    }
    (void)box->winId();
    return ReadyQuestion(box.release());
}

void PreferencesAlertPresenter::showMessage(QWidget* parent, const QString& titleKey, const QString& message,
                                            bool warning)
{
    PlainMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, Strings::text(titleKey),
                        Strings::text(titleKey), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("preferencesResultMessageBox"));
    box.setInformativeText(message);
    run(box, parent);
}

void PreferencesAlertPresenter::showExported(QWidget* parent, const QString& path)
{
    const QString title = Strings::text(QStringLiteral("export.title"));
    PlainMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("exportedMessageBox"));
    box.setInformativeLine(
        [](const QString& shown) { return Sentence::text("backup.exportSuccess %@", shown); }, path);
    run(box, parent);
}

} // namespace marbletray
