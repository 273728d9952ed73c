#include "capture/BriskNoteEditorView.h"

#include "capture/LargeNoteView.h"
#include "capture/NoteTextView.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "platform/Timings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log briskNoteEditorViewLog("NoteEditor");

} // namespace

BriskNoteEditorView::BriskNoteEditorView(const QUuid& noteId, LinkStore& linkStore, QWidget* parent)
    : QWidget(parent)
    , m_noteId(noteId)
    , m_linkStore(linkStore)
    , m_saveTimer(Clock::current().createTimer([this] { saveNote(); }))
{
    setObjectName(QStringLiteral("briskNoteEditorView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("noteNoticeLabel"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(8, 6, 8, 6);
    m_notice->hide();
    layout->addWidget(m_notice);
    refreshColor();

    AppEvents& events = AppEvents::instance();
    connect(&events, &AppEvents::noteColorChanged, this, [this](const QUuid& id, const QColor&) {
        if (id == m_noteId) {
            if (const LinkLocation location = m_linkStore.findLinkLocation(m_noteId); location.found()) {
                m_noteColorKey = location.link->customIconColor;
                refreshColor();
            }
        }
    });
    connect(&events, &AppEvents::noteContentDidChange, this, [this](const QUuid& id, const QUuid& editorId) {
        // A null note id is the store's announcement after a merge: every editor looks.
        if ((!id.isNull() && id != m_noteId) || editorId == m_editorId) {
            return;
        }
        applyExternalChange();
    });
    // Queued: the store finishes its edit (a removal, a merge) before the note is looked for.
    connect(&m_linkStore, &LinkStore::linksChanged, this, &BriskNoteEditorView::followStore,
            Qt::QueuedConnection);
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            const bool pending = m_dirty;
            saveNote();
            // The settings had their last flush already: this save must reach the disk too.
            if (pending) {
                Defaults::instance().flush();
            }
        });
    }
}

BriskNoteEditorView::~BriskNoteEditorView()
{
    // The host may be half destroyed: what is saved now is announced to nobody.
    m_destroying = true;
    saveNote();
}

QColor BriskNoteEditorView::blendedBackground() const
{
    const QColor note =
        LinkItem::colorForKey(m_noteColorKey).value_or(Palette::system(Palette::SystemColor::Yellow)).toRgb();
    const QColor window = palette().color(QPalette::Window).toRgb();
    const auto mix = [](float a, float b) {
        return float(noteColorWeight) * a + float(1 - noteColorWeight) * b;
    };
    return QColor::fromRgbF(mix(note.redF(), window.redF()), mix(note.greenF(), window.greenF()),
                            mix(note.blueF(), window.blueF()));
}

void BriskNoteEditorView::refreshColor()
{
    const QColor background = blendedBackground();
    QPalette palette = this->palette();
    // Only the fill is set: the window colour that it blends with keeps following the theme.
    palette.setColor(QPalette::Base, background);
    m_refreshingColor = true;
    setPalette(palette);
    m_refreshingColor = false;
    if (m_editor) {
        m_editor->setBackgroundColor(background);
    }
}

void BriskNoteEditorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Our own palette update comes back here: only outside changes recolour.
    if (!m_refreshingColor &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        refreshColor();
    }
}

void BriskNoteEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        loadNote();
    }
}

void BriskNoteEditorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        saveNote();
        m_saveTimer->stop();
    }
}

bool BriskNoteEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && m_editor && watched == m_editor->textView()) {
        saveNote();
    }
    return QWidget::eventFilter(watched, event);
}

void BriskNoteEditorView::loadNote()
{
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    if (!location.found()) {
        return;
    }
    const LinkItem& note = *location.link;
    followStore();
    m_noteColorKey = note.customIconColor;
    m_lastSavedPlainText = note.noteContent;
    m_lastSavedRTFData = note.noteRTFData;
    m_dirty = false;
    m_saveTimer->stop();
    showContent(note);
    m_isLoaded = true;
    refreshColor();
}

void BriskNoteEditorView::showContent(const LinkItem& note)
{
    const QString plainText = note.noteContent.value_or(QString());
    const NoteSize::Measure plain = NoteSize::ofText(plainText);
    // The rich text is read and measured before any document is made of it: making, laying
    // out and taking down a document of what the editor refuses is the very work the refusal
    // saves. Read once: what the editor takes, it takes as read here.
    std::optional<RtfDocument> read;
    std::optional<NoteSize::RichTextRead> richText;
    if (note.noteRTFData) {
        read = RtfReader::read(*note.noteRTFData);
        richText = NoteSize::richTextRead(read);
    }
    // The editor takes the note only when what it holds is the whole note: a save from it
    // would be the note.
    const NoteSize::Opening opening = NoteSize::opening(plain, richText);
    if (!opening.editable()) {
        // What is shown of it: the text of a rich text that says more than the plain text,
        // where that is what is too large, or that is stored without one; else the plain text.
        std::optional<QString> shownRichText;
        if (read && (opening.richTextTooLarge || plain.bytes == 0)) {
            shownRichText = read->plainText();
        }
        const NoteSize::Measure measure = shownRichText ? richText->measure : plain;
        if (m_editor) {
            // Nothing is pending here: loading and outside changes come only without edits.
            RichTextEditor* editor = m_editor;
            m_editor = nullptr;
            setFocusProxy(nullptr);
            editor->hide();
            editor->deleteLater();
        }
        if (!m_largeView) {
            m_largeView = new LargeNoteView(m_linkStore, this);
            layout()->addWidget(m_largeView);
            Q_EMIT textEditableChanged(false);
        }
        m_largeView->setNote(note, opening, measure, shownRichText);
        if (opening.reason == NoteSize::Opening::Reason::TooLarge) {
            briskNoteEditorViewLog.info("Note trop grande pour l'éditeur : affichée en lecture seule");
        } else {
            briskNoteEditorViewLog.info(
                "Texte mis en forme de la note illisible en entier : note affichée en "
                "lecture seule");
        }
        return;
    }
    RichTextEditor::ExternalContent content{note.noteRTFData, plainText, 0, std::move(read)};
    if (m_editor) {
        // Shown again, or changed elsewhere: the store's content replaces what the view holds.
        content.version = ++m_externalVersion;
        m_editor->applyExternalContent(content);
    } else {
        m_editor = new RichTextEditor(
            content, blendedBackground(), [this] { textChanged(); }, this);
        m_editor->textView()->installEventFilter(this);
    }
    if (m_largeView) {
        LargeNoteView* large = m_largeView;
        m_largeView = nullptr;
        large->hide();
        large->deleteLater();
        Q_EMIT textEditableChanged(true);
    }
    if (layout()->indexOf(m_editor) < 0) {
        layout()->addWidget(m_editor);
        // Focusing the view puts the cursor in the text, also when that came first.
        const bool focused = window()->focusWidget() == this;
        setFocusProxy(m_editor->textView());
        if (focused) {
            m_editor->textView()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void BriskNoteEditorView::textChanged()
{
    m_dirty = true;
    m_saveTimer->start(Timings::current().noteAutoSaveDelayMs);
}

BriskNoteEditorView::Content BriskNoteEditorView::encodeCurrent() const
{
    const QTextDocument* document = m_editor->document();
    return Content{RtfTextDocument::plainText(document), RtfTextDocument::write(document)};
}

void BriskNoteEditorView::saveNote()
{
    if (!m_dirty || !m_editor) {
        return;
    }
    m_saveTimer->stop();
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    if (!location.found()) {
        // Typed text is never dropped: the note is gone, the text stays as a new one.
        keepUnsavedText();
        m_dirty = false;
        return;
    }
    m_dirty = false;
    // Encoded now, once per save, not per keystroke.
    const Content current = encodeCurrent();
    if (m_lastSavedPlainText == current.plainText && m_lastSavedRTFData == current.rtf) {
        return;
    }
    LinkItem note = *location.link;
    if (note.noteContent == current.plainText && note.noteRTFData == current.rtf) {
        m_lastSavedPlainText = current.plainText;
        m_lastSavedRTFData = current.rtf;
        return;
    }
    if (note.noteContent != m_lastSavedPlainText || note.noteRTFData != m_lastSavedRTFData) {
        // Changed elsewhere while these edits were pending: neither version is lost.
        keepConflictingCopy(note);
    }
    note.noteContent = current.plainText;
    note.noteRTFData = current.rtf;
    note.contentModifiedAt = now();
    m_linkStore.updateLink(note, false);
    m_lastSavedPlainText = current.plainText;
    m_lastSavedRTFData = current.rtf;
    Q_EMIT AppEvents::instance().noteContentDidChange(m_noteId, m_editorId);
}

void BriskNoteEditorView::keepConflictingCopy(const LinkItem& stored)
{
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    LinkItem copy = LinkItem::makeNote(Sentence::nameFrom("note.conflictCopy %@", stored.name));
    copy.customIconColor = stored.customIconColor;
    copy.noteContent = stored.noteContent;
    copy.noteRTFData = stored.noteRTFData;
    copy.contentModifiedAt = stored.contentModifiedAt;
    const std::optional<QUuid> parent =
        location.parent ? std::optional<QUuid>(location.parent->id) : std::optional<QUuid>();
    // Saved together with the note's own update that follows.
    m_linkStore.insertLinkAtDestination(copy, parent, location.index + 1);
    briskNoteEditorViewLog.info(
        "Note modifiée ailleurs pendant l'édition: autre version gardée dans une copie");
}

void BriskNoteEditorView::followStore()
{
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    if (location.found()) {
        m_knownName = location.link->name;
        m_knownColor = location.link->customIconColor;
        m_knownParent = location.parent ? std::optional<QUuid>(location.parent->id) : std::nullopt;
        m_knownIndex = location.index;
        return;
    }
    if (!m_isLoaded || (!m_editor && !m_largeView)) {
        return;
    }
    if (!keepUnsavedText() && !m_destroying) {
        m_saveTimer->stop();
        m_isLoaded = false;
        Q_EMIT noteRemoved();
    }
}

bool BriskNoteEditorView::keepUnsavedText()
{
    if (!m_editor || !m_dirty) {
        return false;
    }
    // Typing that left the text as it was keeps nothing (a note stored without its rich
    // text has none to compare).
    const Content current = encodeCurrent();
    if (m_lastSavedPlainText == current.plainText &&
        (!m_lastSavedRTFData || m_lastSavedRTFData == current.rtf)) {
        return false;
    }
    LinkItem kept = LinkItem::makeNote(Sentence::nameFrom("note.keptCopy %@", m_knownName));
    kept.customIconColor = m_knownColor;
    kept.noteContent = current.plainText;
    kept.noteRTFData = current.rtf;
    kept.contentModifiedAt = now();
    // Where the note stood when its group is still there; at the end of the top level else.
    m_linkStore.insertLinkAtDestination(kept, m_knownParent, m_knownIndex);
    if (!m_linkStore.findLinkLocation(kept.id).found()) {
        m_linkStore.addLink(kept);
    } else {
        m_linkStore.saveLinks(true);
    }
    briskNoteEditorViewLog.info("Note supprimée pendant l'édition: texte gardé dans une nouvelle note");
    const QUuid removed = m_noteId;
    m_noteId = kept.id;
    m_knownName = kept.name;
    m_lastSavedPlainText = current.plainText;
    m_lastSavedRTFData = current.rtf;
    m_dirty = false;
    m_saveTimer->stop();
    if (!m_destroying) {
        m_notice->setText(Sentence::text("note.keptAfterRemoval %@", kept.name));
        m_notice->show();
        Q_EMIT noteReplaced(removed, kept.id, kept.name);
    }
    return true;
}

void BriskNoteEditorView::applyExternalChange()
{
    if (!m_editor && !m_largeView) {
        return;
    }
    if (m_dirty && m_editor) {
        const Content current = encodeCurrent();
        if (m_lastSavedPlainText != current.plainText || m_lastSavedRTFData != current.rtf) {
            // Pending edits: their save keeps the other version as a copy.
            return;
        }
        m_dirty = false;
        m_saveTimer->stop();
    }
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    if (!location.found()) {
        return;
    }
    const LinkItem& note = *location.link;
    if (note.noteContent == m_lastSavedPlainText && note.noteRTFData == m_lastSavedRTFData) {
        return;
    }
    m_lastSavedPlainText = note.noteContent;
    m_lastSavedRTFData = note.noteRTFData;
    showContent(note);
}

} // namespace marbletray
