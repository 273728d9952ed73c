/*
 * Shows one link in detail, with sections chosen by its type, and lets the user open, copy, rename
 * or delete it. The constructor builds the sections once, so canShow() accepts only a link with
 * the same id and type. From then on setLink() carries changed fields into the existing widgets,
 * and applyState() opens or closes the address popover to follow the controller's state. Renaming,
 * address edits and deletion go out through the controller, while files are opened and revealed
 * through the workspace with access to them held for a short time.
 */
#include "settings/links/LinkInspectorView.h"

#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/Bookmarks.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "settings/SettingsController.h"
#include "settings/SettingsState.h"
#include "settings/links/AppearancePopoverView.h"
#include "settings/links/PathCapsule.h"
#include "views/BrokenLinkWarningView.h"
#include "views/CapsuleButton.h"
#include "views/HierarchicalLinkRow.h"
#include "views/IconPopoverButton.h"
#include "views/LinkIconView.h"
#include "views/NameEditButton.h"
#include "views/OneLineLabel.h"
#include "views/TextStyles.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace marbletray {
namespace {

// Milliseconds for which access to a file stays started after a request to open it or to show it
// in its folder, instead of ending as soon as the request is made.
constexpr int openAccessHoldMs = 2000;
constexpr int revealAccessHoldMs = 1000;
constexpr int noteEditorMinimumHeight = 180;

QIcon glyph(const QString& symbol, int size, const QColor& color)
{
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, size, color, 2.0)));
}

QString formatDate(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// A date that is missing, invalid or not later than distantPast() counts as no date; one exactly
// equal to distantPast() is not shown either.
bool showsDate(const std::optional<QDateTime>& date)
{
    return date && date->isValid() && *date > LinkCoding::distantPast();
}

/// When the user last changed the link: its record (name, address, look) or a note's text,
/// whichever came later. Each keeps its own date for merging.
std::optional<QDateTime> lastChange(const LinkItem& link)
{
    // Here modifiedAt is returned unchecked and may itself be missing or a placeholder, so a
    // caller has to pass the result through showsDate(), as dateLines() does.
    if (!showsDate(link.contentModifiedAt)) {
        return link.modifiedAt;
    }
    if (!showsDate(link.modifiedAt)) {
        return link.contentModifiedAt;
    }
    // Both dates are known to be present here, so they can be dereferenced. A link renamed on
    // Monday whose text was edited on Tuesday gives Tuesday.
    return std::max(*link.modifiedAt, *link.contentModifiedAt);
}

} // namespace

LinkInspectorView::LinkInspectorView(const LinkItem& link, SettingsController& controller,
                                     Workspace& workspace, ExistenceChecker* checker, QWidget* parent)
    : QWidget(parent)
    , m_link(link)
    , m_controller(controller)
    , m_workspace(workspace)
    , m_checker(checker)
{
    setObjectName(QStringLiteral("linkInspectorView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    // Each build function appends to the layout of this widget, so the order of the calls is the
    // order on screen from top to bottom. They read m_link, which is already set.
    buildHeader(this);
    buildActions(this);
    if (!link.isGroup() && link.type != LinkType::Note) {
        buildPathSection(this);
    }
    if (link.type == LinkType::Note) {
        buildNoteSection(this);
    }
    if (link.isGroup()) {
        buildSortSection(this);
    }
    // In a note the editor takes the spare height. The other types need this stretch to keep the
    // footer at the bottom.
    if (link.type != LinkType::Note) {
        layout->addStretch(1);
    }
    buildFooter(this);
    // m_shown is still false, so this call treats each field as changed and fills the labels that
    // were built empty.
    setLink(link);
}

LinkInspectorView::~LinkInspectorView()
{
    // Takes an open popover down with the view. Its destruction also cancels the address edit in
    // the controller, through the connection made in showURLPopover().
    closeURLPopover();
}

bool LinkInspectorView::canShow(const LinkItem& link) const
{
    return link.id == m_link.id && link.type == m_link.type;
}

// ---- Header -------------------------------------------------------------------------------

void LinkInspectorView::buildHeader(QWidget* host)
{
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    // Files and folders show their icon plainly; the other types get a tile that opens the
    // appearance popover.
    if (m_link.type == LinkType::File || m_link.type == LinkType::Folder) {
        m_headerIcon = new LinkIconView(m_link, 32, m_checker, host);
        title->addWidget(m_headerIcon);
    } else {
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("iconTile"));
        tile->setFixedSize(34, 34);
        // The id selector limits the style to the tile itself, so the icon inside gets no
        // background or rounded corners from it.
        tile->setStyleSheet(
            QStringLiteral("#iconTile { background: rgba(128,128,128,31); border-radius: 8px; }"));
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        m_headerIcon = new LinkIconView(m_link, 18, m_checker, tile);
        tileLayout->addWidget(m_headerIcon, 0, Qt::AlignCenter);
        // The view is made when the button asks for it, from the link as it stands then.
        // m_appearance lets setLink() refresh it afterwards.
        m_appearanceButton = new IconPopoverButton(tile, [this]() -> QWidget* {
            auto* view = new AppearancePopoverView(m_link, m_controller);
            m_appearance = view;
            return view;
        });
        m_appearanceButton->setObjectName(QStringLiteral("appearanceButton"));
        title->addWidget(m_appearanceButton);
    }
    m_nameButton = new NameEditButton(
        m_link.name,
        [this] {
            // The controller and the field both start from the stored name.
            m_controller.setEditingName(m_link.name);
            m_nameButton->setEditingName(m_link.name);
        },
        [this] {
            // renameSelected() takes no name, so the typed text has to reach the controller first.
            m_controller.setEditingName(m_nameButton->editingName());
            m_controller.renameSelected();
        },
        host);
    m_nameButton->setObjectName(QStringLiteral("nameEditButton"));
    title->addWidget(m_nameButton);
    title->addStretch(1);
    header->addLayout(title);

    m_kindLabel = TextStyles::secondaryLabel(QString(), TextStyles::Style::Subheadline, host);
    m_kindLabel->setObjectName(QStringLiteral("kindLabel"));
    header->addWidget(m_kindLabel);
    static_cast<QVBoxLayout*>(host->layout())->addLayout(header);
}

QString LinkInspectorView::kindText() const
{
    QString text = SettingsController::typeName(m_link);
    if (m_link.isGroup()) {
        // Counts direct children only: a group with two links and one subgroup gives 3, whatever
        // the subgroup holds. Missing children count as 0.
        const qsizetype count = m_link.children ? qsizetype(m_link.children->size()) : 0;
        const QString items = count == 0 ? Strings::text(QStringLiteral("edit.itemsEmpty"))
                                         : Sentence::count("edit.items %lld", count);
        text += QStringLiteral("  ·  ") + items;
    }
    return text;
}

// ---- Actions ---------------------------------------------------------------------------

void LinkInspectorView::buildActions(QWidget* host)
{
    // A link that cannot be opened gets no action row at all, so copying is left out as well.
    if (!SettingsController::isOpenable(m_link)) {
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Makes one button from its text key, symbol, object name and action, and appends it to the
    // row; the order of the calls below is the order from left to right.
    auto add = [host, row](const char* key, const char* symbol, const char* name,
                           std::function<void()> action) {
        auto* button = new CapsuleButton(QLatin1String(key), QLatin1String(symbol), QColor(), false, true,
                                         std::move(action), host);
        button->setObjectName(QLatin1String(name));
        row->addWidget(button);
    };
    add("edit.open", "arrow.up.forward.app", "openButton", [this] { openSelected(); });
    add("edit.copy", "doc.on.doc", "copyButton", [this] { copyPath(); });
    if (m_link.type == LinkType::File || m_link.type == LinkType::Folder) {
        add("edit.revealInFinder", "folder", "revealButton", [this] { revealInFinder(); });
    }
    row->addStretch(1);
    static_cast<QVBoxLayout*>(host->layout())->addLayout(row);
}

void LinkInspectorView::openSelected()
{
    // The worker below gets this copy, because setLink() may replace m_link while it runs.
    const LinkItem link = m_link;
    // An address has no bookmark to resolve and no file access to start, so it is opened directly.
    if (link.type == LinkType::Url) {
        LinkOpener(m_workspace).openAddress(link.path, this, window());
        return;
    }
    // What the worker hands back: the resolved file, whether access to it was started, and the
    // target to open. Without a url the other two keep their defaults.
    struct Access
    {
        std::optional<QUrl> url;
        bool started = false;
        LinkTarget target;
    };
    // Resolving the bookmark touches the file system: off the main thread, as the menu does.
    Workspace* workspace = &m_workspace;
    Dispatch::background(
        this,
        [link] {
            Access access;
            access.url = link.getSecureURL();
            if (access.url) {
                // Access is started before the target is made from the path. The result is kept
                // because only access that was really started may be stopped later.
                access.started = Bookmarks::startAccess(access.url->toLocalFile());
                access.target = LinkTarget::ofFile(access.url->toLocalFile());
            }
            return access;
        },
        [this, workspace](Access access) {
            // The link did not resolve to a file: nothing is opened and there is no access to give
            // back.
            if (!access.url) {
                return;
            }
            if (access.started) {
                const QString path = access.url->toLocalFile();
                QTimer::singleShot(openAccessHoldMs, this, [path] { Bookmarks::stopAccess(path); });
            }
            // Last: a program's confirmation turns the event loop, and this view may go meanwhile.
            LinkOpener(*workspace).openFile(access.target, window());
        });
}

// Copies the stored path as plain text, which for an address link is the address. The bookmark is
// not resolved, so this also works for a file that has gone.
void LinkInspectorView::copyPath()
{
    auto* mime = new QMimeData;
    mime->setText(m_link.path);
    Clipboard::system().setMimeData(mime);
}

void LinkInspectorView::revealInFinder()
{
    const std::optional<QUrl> url = m_link.getSecureURL();
    if (!url) {
        return;
    }
    const QString path = url->toLocalFile();
    // The result decides below whether there is a matching stopAccess() to schedule.
    const bool started = Bookmarks::startAccess(path);
    m_workspace.reveal(path);
    if (started) {
        // The path is captured by value, since the timer fires long after this function has
        // returned.
        QTimer::singleShot(revealAccessHoldMs, this, [path] { Bookmarks::stopAccess(path); });
    }
}

// ---- Address and path --------------------------------------------------------------------------

void LinkInspectorView::buildPathSection(QWidget* host)
{
    auto* section = new QVBoxLayout;
    section->setSpacing(4);
    section->addWidget(TextStyles::secondaryLabel(Strings::text(QStringLiteral("edit.path")),
                                                  TextStyles::Style::Subheadline, host));
    // An address can be edited: a click on its capsule asks the controller to start, and
    // applyState() then opens the popover. A file path is only displayed.
    if (m_link.type == LinkType::Url) {
        m_pathCapsule = new PathCapsule(m_link.path, host);
        connect(m_pathCapsule, &PathCapsule::clicked, this, [this] { m_controller.startEditingURL(m_link); });
        section->addWidget(m_pathCapsule);
    } else {
        // One line cut in the middle: a long name without spaces would not wrap, and would
        // widen the inspector past its pane.
        m_pathLabel = new OneLineLabel(QString(), host);
        m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
        QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        monospace.setPixelSize(12);
        m_pathLabel->setFont(monospace);
        TextStyles::useSecondaryColor(*m_pathLabel);
        // The text cannot be edited, but it can be selected with the mouse or the keyboard to copy
        // a part of it.
        m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        section->addWidget(m_pathLabel);
    }
    static_cast<QVBoxLayout*>(host->layout())->addLayout(section);
    // Both callbacks read m_link when they run, so they act on the link as last refreshed and not
    // as it was at building time.
    m_warning = new BrokenLinkWarningView(
        m_link, [this] { m_controller.locateFile(m_link); }, [this] { m_controller.requestDelete(m_link); },
        m_checker, host);
    m_warning->setObjectName(QStringLiteral("brokenLinkWarningView"));
    host->layout()->addWidget(m_warning);
}

void LinkInspectorView::showURLPopover(const QString& text)
{
    // At most one popover at a time; a second request leaves the open one and its text alone.
    if (m_urlPopover) {
        return;
    }
    // Qt::Popup makes a click outside close the frame. As a child of the capsule it cannot outlive
    // it.
    auto* frame = new QFrame(m_pathCapsule, Qt::Popup);
    frame->setObjectName(QStringLiteral("urlPopover"));
    // Makes closing the frame end in its destruction, on which the cancelling connection below
    // relies.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    auto* field = new QLineEdit(text, frame);
    field->setObjectName(QStringLiteral("urlLineEdit"));
    field->setPlaceholderText(Strings::text(QStringLiteral("URL")));
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPixelSize(12);
    field->setFont(monospace);
    field->setFixedWidth(320);
    row->addWidget(field);
    auto* confirm = new QToolButton(frame);
    confirm->setObjectName(QStringLiteral("confirmURLButton"));
    confirm->setAutoRaise(true);
    // A click on the button leaves the keyboard focus in the text field.
    confirm->setFocusPolicy(Qt::NoFocus);
    confirm->setIconSize(QSize(18, 18));
    confirm->setIcon(
        glyph(QStringLiteral("checkmark.circle.fill"), 18, palette().color(QPalette::Highlight)));
    // Set by hand for the initial text, since `textEdited` reports only changes made by the user.
    // A text of spaces alone counts as empty.
    confirm->setEnabled(!text.trimmed().isEmpty());
    row->addWidget(confirm);
    m_urlPopover = frame;
    m_urlField = field;
    m_confirmURL = confirm;

    // Each edit goes to the controller at once, so its state holds the text being typed.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& edited) {
        m_controller.setEditingURL(edited);
        if (m_confirmURL) {
            m_confirmURL->setEnabled(!edited.trimmed().isEmpty());
        }
    });
    // Return and the button share one save; the button is no default button, so Return
    // acts once.
    auto save = [this] {
        if (m_urlField) {
            m_controller.setEditingURL(m_urlField->text());
        }
        // The popover is not closed here: applyState() does that once the state no longer reports
        // an address being edited.
        m_controller.saveEditingURL();
    };
    connect(field, &QLineEdit::returnPressed, this, save);
    connect(confirm, &QToolButton::clicked, this, save);
    // Dismissed by a click outside or Escape: nothing is saved.
    QPointer<SettingsController> controller(&m_controller);
    // The controller is the context, not this view, so the cancelling also runs while the view
    // itself is being destroyed. The guarded pointer covers a controller that has already gone.
    connect(frame, &QObject::destroyed, &m_controller, [controller] {
        if (controller) {
            controller->cancelEditingURL();
        }
    });
    // The size has to be settled before the move, which uses the height: a frame 50 pixels high
    // starts 50 pixels above the capsule's top edge and so ends where the capsule begins.
    frame->adjustSize();
    frame->move(m_pathCapsule->mapToGlobal(QPoint(0, -frame->height())));
    frame->show();
    field->setFocus(Qt::PopupFocusReason);
}

void LinkInspectorView::closeURLPopover()
{
    if (m_urlPopover) {
        QFrame* frame = m_urlPopover;
        // Cleared before close(), so that a state change triggered by the closing finds no popover
        // and does not close it again.
        m_urlPopover = nullptr;
        frame->close();
    }
}

void LinkInspectorView::applyState(const SettingsState& state)
{
    // Only address links have a capsule, so other types ignore the editing state.
    if (!m_pathCapsule) {
        return;
    }
    // Acts only when the popover and the state disagree. Repeated states during typing therefore
    // neither reopen it nor overwrite the field.
    if (state.isEditingURL && !m_urlPopover) {
        showURLPopover(state.editingURL);
    } else if (!state.isEditingURL && m_urlPopover) {
        closeURLPopover();
    }
}

// ---- Note ------------------------------------------------------------------------------------

void LinkInspectorView::buildNoteSection(QWidget* host)
{
    auto* section = new QVBoxLayout;
    section->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    const QColor ink = palette().color(QPalette::ButtonText);
    // Collected here because the editor that decides whether the buttons are enabled is created
    // further down.
    std::vector<QToolButton*> styleButtons;
    auto styleButton = [host, row, ink, &styleButtons](const char* symbol, NoteTextView::StyleAction action,
                                                       const QString& help, const char* name) {
        auto* button = new QToolButton(host);
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        // The text keeps the focus, so the action reaches it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(24, 20);
        button->setIcon(glyph(QLatin1String(symbol), 11, ink));
        button->setToolTip(help);
        QObject::connect(button, &QToolButton::clicked, button,
                         [action] { NoteTextView::sendStyleAction(action); });
        row->addWidget(button);
        styleButtons.push_back(button);
    };
    styleButton("bold", NoteTextView::StyleAction::Bold, QStringLiteral("Bold (Ctrl+B)"), "boldButton");
    styleButton("italic", NoteTextView::StyleAction::Italic, QStringLiteral("Italic (Ctrl+I)"),
                "italicButton");
    styleButton("underline", NoteTextView::StyleAction::Underline, QStringLiteral("Underline (Ctrl+U)"),
                "underlineButton");
    auto* divider = new QFrame(host);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(14);
    row->addSpacing(4);
    row->addWidget(divider);
    row->addSpacing(4);
    styleButton("textformat", NoteTextView::StyleAction::Reset,
                Strings::text(QStringLiteral("note.resetStyling")), "resetStylingButton");
    row->addStretch(1);
    auto* openWindow = new QToolButton(host);
    openWindow->setObjectName(QStringLiteral("openNoteWindowButton"));
    openWindow->setAutoRaise(true);
    openWindow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    openWindow->setText(Strings::text(QStringLiteral("note.openEditor")));
    openWindow->setToolTip(Strings::text(QStringLiteral("note.openEditor")));
    openWindow->setIcon(glyph(QStringLiteral("macwindow"), 12, Palette::secondaryLabel()));
    openWindow->setFont(TextStyles::font(TextStyles::Style::Caption));
    // The id is enough to name the note, and it stays right after a refresh, since canShow() ties
    // this view to one id.
    const QUuid noteId = m_link.id;
    connect(openWindow, &QToolButton::clicked, this,
            [noteId] { Q_EMIT AppEvents::instance().openNoteEditor(noteId); });
    row->addWidget(openWindow);
    section->addLayout(row);

    // The editor works from the note's id and the store, not from m_link; setLink() leaves it
    // alone, so a refresh does not disturb text being typed.
    m_noteEditor = new BriskNoteEditorView(m_link.id, m_controller.store(), host);
    m_noteEditor->setMinimumHeight(noteEditorMinimumHeight);
    m_noteEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    section->addWidget(m_noteEditor, 1);
    // Style buttons only above text they can style.
    for (QToolButton* button : styleButtons) {
        // The signal reports later changes only, so the present state is applied first.
        button->setEnabled(m_noteEditor->isTextEditable());
        connect(m_noteEditor, &BriskNoteEditorView::textEditableChanged, button, &QWidget::setEnabled);
    }
    // This stretch gives the section the spare height of the inspector, and the editor's own
    // stretch above passes it on to the text.
    static_cast<QVBoxLayout*>(host->layout())->addLayout(section, 1);
}

// Has the editor save its note; in a view of any other type there is no editor and nothing
// happens.
void LinkInspectorView::flush()
{
    if (m_noteEditor) {
        m_noteEditor->saveNote();
    }
}

// ---- Group sort ------------------------------------------------------------------------------

void LinkInspectorView::buildSortSection(QWidget* host)
{
    // The label and the button share one widget, so setLink() can hide or show the whole row in
    // one call.
    m_sortRow = new QWidget(host);
    m_sortRow->setObjectName(QStringLiteral("sortRow"));
    auto* row = new QHBoxLayout(m_sortRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(TextStyles::secondaryLabel(Strings::text(QStringLiteral("edit.sortAlphabetically")),
                                              TextStyles::Style::Subheadline, m_sortRow));
    row->addStretch(1);
    auto* sort = new QToolButton(m_sortRow);
    sort->setObjectName(QStringLiteral("sortButton"));
    sort->setText(QStringLiteral("A↓Z"));
    sort->setToolTip(Strings::text(QStringLiteral("edit.sortAlphabetically")));
    QFont font = sort->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    sort->setFont(font);
    // Works on the group selected in the controller; no link is passed along.
    connect(sort, &QToolButton::clicked, this, [this] { m_controller.sortSelectedGroup(); });
    row->addWidget(sort);
    host->layout()->addWidget(m_sortRow);
}

// ---- Footer ----------------------------------------------------------------------------------

QStringList LinkInspectorView::dateLines(const LinkItem& link)
{
    // The result has no line, one line or two, depending on which dates can be shown, and the
    // created date comes first.
    QStringList lines;
    if (showsDate(link.createdAt)) {
        lines << Sentence::text("edit.created %@", OwnWords(formatDate(*link.createdAt)));
    }
    // Checked once more because lastChange() can return a missing or placeholder date.
    if (const std::optional<QDateTime> changed = lastChange(link); showsDate(changed)) {
        lines << Sentence::text("edit.modified %@", OwnWords(formatDate(*changed)));
    }
    return lines;
}

void LinkInspectorView::buildFooter(QWidget* host)
{
    auto* footer = new QVBoxLayout;
    footer->setSpacing(10);
    auto* divider = new QFrame(host);
    divider->setFrameShape(QFrame::HLine);
    footer->addWidget(divider);
    auto* row = new QHBoxLayout;
    m_datesLabel = TextStyles::secondaryLabel(QString(), TextStyles::Style::Caption2, host);
    m_datesLabel->setObjectName(QStringLiteral("datesLabel"));
    row->addWidget(m_datesLabel);
    row->addStretch(1);
    auto* remove = new CapsuleButton(
        HierarchicalLinkRow::deleteTitleKey(m_link), QStringLiteral("trash"),
        Palette::system(Palette::SystemColor::Red), false, true,
        [this] { m_controller.requestDelete(m_link); }, host);
    remove->setObjectName(QStringLiteral("deleteLinkButton"));
    row->addWidget(remove);
    footer->addLayout(row);
    static_cast<QVBoxLayout*>(host->layout())->addLayout(footer);
}

// ---- Refresh ---------------------------------------------------------------------------------

void LinkInspectorView::setLink(const LinkItem& link)
{
    // Built for this link: only what changed is shown again (a rename touches the name and
    // the dates, not the icon, the path or its existence check).
    const bool first = !m_shown;
    // The constructor has already stored the link in m_link, so its own call compares equal.
    // Without `first` it would return here and leave the labels empty.
    if (!first && link == m_link) {
        return;
    }
    m_shown = true;
    // m_link has to hold the new value before the widgets are updated, because kindText() reads
    // it. The old value is kept to compare the fields.
    const LinkItem before = std::exchange(m_link, link);
    // Takes a pointer to a member: changed(&LinkItem::name) compares the old and the new name, and
    // is true for any field on the first call.
    const auto changed = [&](auto field) { return first || before.*field != link.*field; };
    m_headerIcon->setLink(link);
    if (changed(&LinkItem::name)) {
        m_nameButton->setDisplayName(link.name);
        m_nameButton->setAccessibleName(link.name);
    }
    // The kind text is built from the type name and, for a group, the number of children, so a
    // rename alone does not rebuild it.
    if (changed(&LinkItem::path) || changed(&LinkItem::type) || changed(&LinkItem::children)) {
        m_kindLabel->setText(kindText());
    }
    if (m_pathCapsule) {
        m_pathCapsule->setPath(link.path);
    }
    if (m_pathLabel && changed(&LinkItem::path)) {
        m_pathLabel->setFullText(link.path);
        m_pathLabel->setToolTip(PlainText::toolTip(link.path));
    }
    if (m_warning) {
        m_warning->setLink(link);
    }
    if (m_sortRow) {
        // Sorting needs at least two children: the row is hidden for a group with one, with none
        // or without a children list.
        m_sortRow->setVisible(link.children && link.children->size() >= 2);
    }
    // Null until the appearance popover has been opened, and for files and folders, which have no
    // button for it.
    if (m_appearance) {
        m_appearance->setLink(link);
    }
    // The three dates share one label, so a change in any of them rebuilds all its lines. Editing
    // a note's text, for example, can change the modified line while the created line is written
    // again as it was.
    if (changed(&LinkItem::createdAt) || changed(&LinkItem::modifiedAt) ||
        changed(&LinkItem::contentModifiedAt)) {
        m_datesLabel->setText(dateLines(link).join(QLatin1Char('\n')));
    }
}

} // namespace marbletray
