/*
 * Builds the message boxes of the preferences, runs them over the window and turns the clicked
 * button's object name into an answer. Two of them, the import question and a plain result, can be
 * built ahead: a prepare method returns the finished box in a ReadyBox, and the matching call
 * takes it out and shows it if it still fits what is asked. A box that no longer fits is deleted
 * and a new one built, so a caller may pass a prepared box without checking it. Ownership passes
 * from ReadyBox to a unique_ptr and then to PlainMessageBox::ask.
 */
#include "settings/preferences/PreferencesAlertPresenter.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"

#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

namespace marbletray {
namespace {

// The title a result built ahead was made with.
constexpr char titleKeyProperty[] = "marbletrayTitleKey";

// Work done while a question is read waits until the question has settled on screen (its
// window mapped and painted, the window manager's exposures answered): nobody answers sooner.
constexpr int whileAskedDelayMs = 100;

// Window-modal over the preferences; the name of the button clicked.
QString run(std::unique_ptr<QMessageBox> box, QWidget* parent)
{
    // Window modality blocks the parent window and its ancestors. With no parent there is no
    // window to block, so the box keeps its own modality.
    if (parent) {
        box->setWindowModality(Qt::WindowModal);
    }
    return PlainMessageBox::ask(std::move(box));
}

// What a box's show would do first: the style's polish, the layout's sizes, the window.
void prepareShow(QMessageBox& box, QWidget* parent)
{
    if (parent) {
        box.setWindowModality(Qt::WindowModal);
    }
    // Polishing comes before the layout: the style may change fonts and margins, and the sizes
    // worked out next depend on them.
    box.ensurePolished();
    if (QLayout* layout = box.layout()) {
        layout->activate();
    }
    (void)box.winId();
}

std::unique_ptr<PlainMessageBox> resultBox(QWidget* parent, const QString& titleKey, bool warning)
{
    auto box = std::make_unique<PlainMessageBox>(warning ? QMessageBox::Warning : QMessageBox::Information,
                                                 Strings::text(titleKey), Strings::text(titleKey),
                                                 QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("preferencesResultMessageBox"));
    return box;
}

// The object names given to the buttons are more than labels: askImportMode compares the name that
// run returns with them, so a rename here must be made there too.
std::unique_ptr<PlainMessageBox> importQuestion(QWidget* parent, const QString& refusal, bool offerMerge)
{
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::NoIcon, Strings::text(QStringLiteral("import.howTo")),
        Strings::text(QStringLiteral("import.howTo")), QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("importModeMessageBox"));
    box->setIconPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("square.and.arrow.down"), 28,
                                                         box->palette().color(QPalette::Highlight))));
    const QString description = Strings::text(QStringLiteral("import.modeDescription"));
    // A refusal goes above the usual description on a line of its own; without one the description
    // stands alone, with no empty line before it.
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

// Takes ownership: the box is deleted with this object unless take hands it on first.
ReadyBox::ReadyBox(PlainMessageBox* box)
    : m_box(box)
{}

// The source is emptied in the same step, so two holders never delete the same box.
ReadyBox::ReadyBox(ReadyBox&& other) noexcept
    : m_box(std::exchange(other.m_box, nullptr))
{}

ReadyBox& ReadyBox::operator=(ReadyBox&& other) noexcept
{
    // Without this check a self-assignment would delete the very box it is meant to keep.
    if (this != &other) {
        delete m_box.data();
        m_box = std::exchange(other.m_box, nullptr);
    }
    return *this;
}

ReadyBox::~ReadyBox()
{
    // The QPointer turns null when the parent window has already deleted the box, and deleting
    // null does nothing, so the box is not freed twice.
    delete m_box.data();
}

// Empties the holder before returning, so its destructor leaves the box to the caller. A second
// call returns null.
PlainMessageBox* ReadyBox::take()
{
    return std::exchange(m_box, nullptr).data();
}

bool PreferencesAlertPresenter::confirmLoadReplace(QWidget* parent)
{
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::Warning, Strings::text(QStringLiteral("cloudSync.loadConfirmTitle")),
        Strings::text(QStringLiteral("cloudSync.loadConfirmTitle")), QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("loadConfirmMessageBox"));
    box->setInformativeText(Strings::text(QStringLiteral("cloudSync.loadConfirmMessage")));
    QPushButton* load = box->addButton(Strings::text(QStringLiteral("cloudSync.loadConfirmAction")),
                                       QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    load->setObjectName(QStringLiteral("loadPushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // Loading replaces every local link: Return and Escape both cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Any name but that of the load button counts as a no, so leaving the box by Escape loads
    // nothing.
    return run(std::move(box), parent) == QLatin1String("loadPushButton");
}

// `newerFormat` changes the explanation only; the title, the buttons and the meaning of the answer
// stay the same.
bool PreferencesAlertPresenter::confirmReplaceUnusableSyncFile(QWidget* parent, bool newerFormat)
{
    const QString title = Strings::text(QStringLiteral("cloudSync.replaceUnusable.title"));
    auto box =
        std::make_unique<PlainMessageBox>(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("replaceSyncFileMessageBox"));
    box->setInformativeText(Strings::text(newerFormat ? QStringLiteral("cloudSync.replaceNewer.message")
                                                      : QStringLiteral("cloudSync.replaceUnusable.message")));
    QPushButton* replace = box->addButton(Strings::text(QStringLiteral("cloudSync.replaceUnusable.action")),
                                          QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(Strings::text(QStringLiteral("sheet.cancel")), QMessageBox::RejectRole);
    replace->setObjectName(QStringLiteral("replacePushButton"));
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    // What every machine holds is written over: Return and Escape both cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return run(std::move(box), parent) == QLatin1String("replacePushButton");
}

PreferencesAlertPresenter::ImportChoice
PreferencesAlertPresenter::askImportMode(QWidget* parent, const QString& refusal, bool offerMerge,
                                         ReadyBox ready, std::function<void()> whileAsked)
{
    std::unique_ptr<PlainMessageBox> box(ready.take());
    // A box built ahead has no refusal, offers Merge and belongs to one parent. If any of these
    // differs it is dropped: after a refused merge, for instance, the text would lack the reason.
    if (box && (!refusal.isEmpty() || !offerMerge || box->parentWidget() != parent)) {
        box.reset();
    }
    if (!box) {
        box = importQuestion(parent, refusal, offerMerge);
    }
    // The timer is set before run, which returns only once the question is answered; the work then
    // happens inside the box's event loop.
    if (whileAsked) {
        // The box is the timer's context: an answer given sooner cancels it.
        QTimer::singleShot(whileAskedDelayMs, box.get(), std::move(whileAsked));
    }
    const QString clicked = run(std::move(box), parent);
    if (clicked == QLatin1String("replacePushButton")) {
        return ImportChoice::Replace;
    }
    if (clicked == QLatin1String("mergePushButton")) {
        return ImportChoice::Merge;
    }
    // Whatever is neither Replace nor Merge ends here, Escape included, so an unclear answer
    // changes no links.
    return ImportChoice::Cancel;
}

// Built with no refusal and with Merge offered, the one form that askImportMode accepts from a
// ReadyBox.
ReadyBox PreferencesAlertPresenter::prepareImportQuestion(QWidget* parent)
{
    std::unique_ptr<PlainMessageBox> box = importQuestion(parent, QString(), true);
    prepareShow(*box, parent);
    return ReadyBox(box.release());
}

void PreferencesAlertPresenter::showMessage(QWidget* parent, const QString& titleKey, const QString& message,
                                            bool warning, ReadyBox ready)
{
    std::unique_ptr<PlainMessageBox> box(ready.take());
    // A prepared box is never a warning, and its title is fixed when it is built. The key stored
    // on it shows whether that title is the one wanted now; a different parent rules it out as
    // well.
    if (box && (warning || box->parentWidget() != parent || box->property(titleKeyProperty) != titleKey)) {
        box.reset();
    }
    if (!box) {
        box = resultBox(parent, titleKey, warning);
    }
    // Set on both paths: it replaces the blank text of a prepared box and gives a new box its
    // first.
    box->setInformativeText(message);
    run(std::move(box), parent);
}

ReadyBox PreferencesAlertPresenter::prepareMessage(QWidget* parent, const QString& titleKey)
{
    std::unique_ptr<PlainMessageBox> box = resultBox(parent, titleKey, false);
    // showMessage compares this key before it reuses the box. Without it the comparison would fail
    // and the prepared box would be thrown away.
    box->setProperty(titleKeyProperty, titleKey);
    // The text's label is made now too; the text itself comes with the result.
    box->setInformativeText(QStringLiteral(" "));
    prepareShow(*box, parent);
    return ReadyBox(box.release());
}

void PreferencesAlertPresenter::showExported(QWidget* parent, const QString& path)
{
    const QString title = Strings::text(QStringLiteral("export.title"));
    auto box =
        std::make_unique<PlainMessageBox>(QMessageBox::Information, title, title, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("exportedMessageBox"));
    // The path is passed apart from the sentence, and the function puts into the sentence whatever
    // form of the path it is handed.
    box->setInformativeLine(
        [](const QString& shown) { return Sentence::text("backup.exportSuccess %@", shown); }, path);
    run(std::move(box), parent);
}

} // namespace marbletray
