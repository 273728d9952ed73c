#include "capture/NoteTextView.h"

#include "formats/html/HtmlNesting.h"
#include "platform/Strings.h"
#include "platform/desktop/ForeignDrag.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/desktop/PointerTip.h"
#include "platform/look/Sentence.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <optional>
#include <utility>

namespace marbletray {
namespace {

/// Calls `change` on the format of each run of the selection, in one edit block.
template <typename F> void forEachRun(QTextCursor cursor, F change)
{
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextDocument* document = cursor.document();
    struct Run
    {
        int from;
        int to;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to) {
                runs.push_back(Run{from, to, fragment.charFormat()});
            }
        }
    }
    cursor.beginEditBlock();
    for (Run& run : runs) {
        QTextCursor part(document);
        part.setPosition(run.from);
        part.setPosition(run.to, QTextCursor::KeepAnchor);
        change(run.format);
        part.setCharFormat(run.format);
    }
    cursor.endEditBlock();
}

/// A document for formatted text from outside: it loads nothing the markup names. Qt would read
/// a style sheet named by a local path whole, on the main thread, and a pipe or a device
/// there never ends.
class OutsideDocument final : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool isBold(const QTextCharFormat& format)
{
    return format.fontWeight() >= QFont::DemiBold;
}

/// Puts into the empty `clean` only what a note keeps of `source`: text with its character
/// styles and links, and paragraphs with their alignment. Images and other objects are
/// dropped; table cells become paragraphs.
void keepContent(const QTextDocument& source, QTextDocument& clean)
{
    QTextCursor out(&clean);
    // One edit: outside one, each insertion lays its whole paragraph out again to place the
    // cursor, which makes a paragraph of many styled runs cost the square of their number.
    out.beginEditBlock();
    bool first = true;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(block.blockFormat().alignment());
        if (first) {
            out.setBlockFormat(blockFormat);
            first = false;
        } else {
            out.insertBlock(blockFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
                continue;
            }
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty()) {
                continue;
            }
            // Page backgrounds and layout properties do not travel with a note.
            QTextCharFormat kept;
            kept.setFont(format.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                kept.setForeground(format.foreground());
            }
            if (format.hasProperty(QTextFormat::BackgroundBrush)) {
                kept.setBackground(format.background());
            }
            if (format.isAnchor()) {
                kept.setAnchor(true);
                kept.setAnchorHref(format.anchorHref());
            }
            out.insertText(text, kept);
        }
    }
    out.endEditBlock();
}

/// The plain text `source` offers, asked of its program once. Qt's own reading asks for the
/// UTF-8 text form and, when that gives nothing, for the plain one: of a busy program (a GTK
/// program offers both) it waits twice, and the late answer to the first is taken for the second.
QString plainTextOf(const QMimeData* source)
{
    for (const QString& format : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        if (source->hasFormat(format)) {
            return QString::fromUtf8(source->data(format));
        }
    }
    // Offered as addresses alone: Qt gives them as text.
    return source->text();
}

} // namespace

NoteTextView::NoteTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("noteTextView"));
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDefaultFont(defaultFont());
    setCurrentCharFormat(defaultFormat());
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ++m_changes; });
    ForeignDrag::watch();
}

QFont NoteTextView::defaultFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(defaultPixelSize);
    return font;
}

QTextCharFormat NoteTextView::defaultFormat()
{
    QTextCharFormat format;
    format.setFont(defaultFont());
    return format;
}

void NoteTextView::sendStyleAction(StyleAction action)
{
    if (auto* view = qobject_cast<NoteTextView*>(QApplication::focusWidget())) {
        view->apply(action);
    }
}

void NoteTextView::toggleBold()
{
    toggleWeightOrItalic(true);
}

void NoteTextView::toggleItalic()
{
    toggleWeightOrItalic(false);
}

void NoteTextView::toggleUnderlineAction()
{
    toggleUnderline();
}

void NoteTextView::resetStyling()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        setCurrentCharFormat(defaultFormat());
        return;
    }
    cursor.beginEditBlock();
    cursor.setCharFormat(defaultFormat());
    cursor.endEditBlock();
}

void NoteTextView::apply(StyleAction action)
{
    switch (action) {
    case StyleAction::Bold:
        toggleBold();
        break;
    case StyleAction::Italic:
        toggleItalic();
        break;
    case StyleAction::Underline:
        toggleUnderlineAction();
        break;
    case StyleAction::Reset:
        resetStyling();
        break;
    }
}

void NoteTextView::toggleWeightOrItalic(bool bold)
{
    const auto flip = [bold](QTextCharFormat& format) {
        if (bold) {
            format.setFontWeight(isBold(format) ? QFont::Normal : QFont::Bold);
        } else {
            format.setFontItalic(!format.fontItalic());
        }
    };
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // Typing attributes only: the next characters carry the new style.
        QTextCharFormat format = currentCharFormat();
        flip(format);
        setCurrentCharFormat(format);
        return;
    }
    // Each run is decided by itself: in a partly bold selection the bold runs turn regular.
    forEachRun(cursor, flip);
}

void NoteTextView::toggleUnderline()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = currentCharFormat();
        format.setFontUnderline(!format.fontUnderline());
        setCurrentCharFormat(format);
        return;
    }
    // The first selected character decides for the whole selection.
    QTextCursor first(document());
    first.setPosition(cursor.selectionStart() + 1);
    const bool underline = !first.charFormat().fontUnderline();
    forEachRun(cursor, [underline](QTextCharFormat& format) { format.setFontUnderline(underline); });
}

std::optional<NoteTextView::StyleAction> NoteTextView::shortcutAction(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl, with Alt or Super allowed; with Shift it is another shortcut.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::ShiftModifier)) {
        return std::nullopt;
    }
    switch (event->key()) {
    case Qt::Key_B:
        return StyleAction::Bold;
    case Qt::Key_I:
        return StyleAction::Italic;
    case Qt::Key_U:
        return StyleAction::Underline;
    default:
        return std::nullopt;
    }
}

bool NoteTextView::event(QEvent* event)
{
    // Taken before the window's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride && shortcutAction(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void NoteTextView::keyPressEvent(QKeyEvent* event)
{
    if (const std::optional<StyleAction> action = shortcutAction(event)) {
        apply(*action);
        event->accept();
        return;
    }
    if (!isReadOnly()) {
        // What the text control inserts for the key, if anything.
        std::optional<QString> typed;
        if (event->matches(QKeySequence::InsertParagraphSeparator)) {
            typed = QStringLiteral("\n");
        } else if (event->matches(QKeySequence::InsertLineSeparator)) {
            typed = QString(QChar::LineSeparator);
        } else if (const QString text = event->text();
                   !text.isEmpty() && (text.front().isPrint() || text.front() == u'\t')) {
            typed = text;
        }
        if (typed && !takesTyped(*typed)) {
            event->accept();
            return;
        }
    }
    const quint64 changes = m_changes;
    QTextEdit::keyPressEvent(event);
    typed(changes);
}

void NoteTextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!isReadOnly() && !event->commitString().isEmpty() && !takesTyped(event->commitString())) {
        // The composition ends without its text.
        event->setCommitString(QString());
    }
    if (event->replacementLength() != 0) {
        // It replaces text around the cursor too: counted again when needed.
        m_typedBytes.reset();
    }
    const quint64 changes = m_changes;
    QTextEdit::inputMethodEvent(event);
    typed(changes);
}

void NoteTextView::typed(quint64 changesBefore)
{
    if (m_typedBytes && m_changes != changesBefore) {
        m_measured = std::pair(m_changes, *m_typedBytes);
    }
    m_typedBytes.reset();
}

qint64 NoteTextView::textBytes()
{
    if (!m_measured || m_measured->first != m_changes) {
        m_measured = std::pair(m_changes, NoteSize::ofDocument(*document()).bytes);
    }
    return m_measured->second;
}

bool NoteTextView::takesTyped(QStringView text)
{
    m_typedBytes.reset();
    const QTextCursor cursor = textCursor();
    const qint64 grows = 3 * qint64(text.size());
    // A character is at most 3 bytes: far from the limits, nothing needs counting.
    const qint64 paragraphs = document()->findBlock(cursor.selectionStart()).length() +
                              document()->findBlock(cursor.selectionEnd()).length();
    if (3 * qint64(document()->characterCount()) + grows <= NoteSize::maxTextBytes &&
        3 * paragraphs + grows <= NoteSize::maxParagraphBytes &&
        document()->blockCount() + text.size() <= NoteSize::maxParagraphs) {
        return true;
    }
    // Near them, a key costs the paragraphs it touches: the rest is within the limits, and
    // the whole text is counted once, then kept up to date by each key.
    const NoteSize::Measure after = NoteSize::afterTyping(cursor, text, textBytes());
    if (after.fitsEditor()) {
        m_typedBytes = after.bytes;
        return true;
    }
    refuse(after);
    return false;
}

void NoteTextView::dropEvent(QDropEvent* event)
{
    const int steps = document()->availableUndoSteps();
    m_dropping = true;
    m_refusedDrop = false;
    QTextEdit::dropEvent(event);
    m_dropping = false;
    hideTip();
    m_drag.reset();
    if (!m_refusedDrop) {
        return;
    }
    if (document()->availableUndoSteps() > steps) {
        // Text moved within the note was taken out before its insertion was refused: it goes
        // back where it was, and no redo takes it out again.
        document()->undo();
        document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    }
    // Refused: a drag from elsewhere keeps what it moved.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void NoteTextView::refuse(const NoteSize::Measure& after)
{
    refuse(Refusal{after, Unread::No, false});
}

void NoteTextView::refuse(const Refusal& refusal)
{
    m_refusedDrop = m_dropping;
    if (refusal.unread == Unread::No && !refusal.unavailable) {
        Q_EMIT insertionRefused(refusal.after);
    }
    if (m_refusal) {
        // One message says it, also while a key is held down.
        return;
    }
    const QString title = Strings::text(QStringLiteral("note.refusedTitle"));
    auto* box = new PlainMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("noteRefusedMessageBox"));
    box->setInformativeText(refusalWords(refusal, false));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_refusal = box;
    // Shown once the event that asked is over: a drop is never answered from inside a
    // message's own event loop.
    QTimer::singleShot(0, box, [box] { box->open(); });
}

QString NoteTextView::refusalWords(const Refusal& refusal, bool whileDragged)
{
    if (refusal.unavailable) {
        return Strings::text(whileDragged ? QStringLiteral("note.dropRefusedUnavailable")
                                          : QStringLiteral("note.refusedUnavailable"));
    }
    // Nothing of formatted text not read was measured: the words claim no size.
    if (refusal.unread == Unread::TooDeep) {
        return Sentence::text(whileDragged ? "note.dropRefusedFormattedTooDeep %lld"
                                           : "note.refusedFormattedTooDeep %lld",
                              qint64(maxReadHtmlNesting));
    }
    if (refusal.unread == Unread::TooLong) {
        return Strings::text(whileDragged ? QStringLiteral("note.dropRefusedFormattedUnread")
                                          : QStringLiteral("note.refusedFormattedUnread"));
    }
    if (refusal.after.bytes > NoteSize::maxTextBytes) {
        return Sentence::text(whileDragged ? "note.dropRefusedTooLarge %lld" : "note.refusedTooLarge %lld",
                              NoteSize::mebibytes(NoteSize::maxTextBytes));
    }
    if (refusal.after.longestParagraphBytes > NoteSize::maxParagraphBytes) {
        return Sentence::text(whileDragged ? "note.dropRefusedLongParagraph %lld"
                                           : "note.refusedLongParagraph %lld",
                              NoteSize::kibibytes(NoteSize::maxParagraphBytes));
    }
    return Sentence::text(whileDragged ? "note.dropRefusedManyParagraphs %lld"
                                       : "note.refusedManyParagraphs %lld",
                          NoteSize::maxParagraphs);
}

bool NoteTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasHtml() || source->hasText());
}

NoteTextView::Incoming NoteTextView::incomingFrom(const QMimeData* source,
                                                  const std::optional<QTextCursor>& at)
{
    Incoming incoming;
    // The plain form first: formatted text beside it is the same text with markup, often many
    // times larger, and fetching that from another program is most of the wait. Plain text is
    // measured before a document is made of it, and one past what the note takes (where it
    // goes, when that is known) is refused as it is, the formatted text never fetched.
    if (source->hasText()) {
        incoming.plainText = plainTextOf(source);
        // Offered and read empty: the other program gave up, or gave nothing (Qt's drop data
        // yields an empty text once its wait for a busy program is over). Its formatted text
        // is not asked for after that: a late answer could be taken for it.
        incoming.unavailable = incoming.plainText.isEmpty();
        incoming.size = NoteSize::insertionOf(QStringView(incoming.plainText));
        const NoteSize::Measure after =
            at ? NoteSize::afterInsertion(*at, incoming.size) : incoming.size.measure();
        if (incoming.unavailable || !source->hasHtml() || !after.fitsEditor()) {
            return incoming;
        }
    }
    // Formatted text is read only where Qt reads it within a frame budget, by its length and its
    // nesting; past that, its plain form is taken as plain text is.
    const QString html = source->html();
    if (html.isEmpty()) {
        // Given empty (given up, or nothing): the plain form beside it, read whole and fitting,
        // is the text; without one there is nothing to take.
        incoming.unavailable = !source->hasText();
        return incoming;
    }
    const bool tooLong = html.size() > maxReadHtmlChars;
    if (tooLong || HtmlNesting::depth(html, maxReadHtmlNesting) > maxReadHtmlNesting) {
        if (!source->hasText()) {
            incoming.unread = tooLong ? Unread::TooLong : Unread::TooDeep;
        }
        return incoming;
    }
    OutsideDocument scratch;
    scratch.setDefaultFont(defaultFont());
    scratch.setHtml(html);
    incoming.plainText.clear();
    incoming.formatted = std::make_shared<QTextDocument>();
    keepContent(scratch, *incoming.formatted);
    // Measured as the note keeps it.
    incoming.size = NoteSize::insertionOf(*incoming.formatted);
    return incoming;
}

std::optional<NoteTextView::Refusal> NoteTextView::refusalOf(const Incoming& incoming,
                                                             const NoteSize::Measure& after)
{
    if (incoming.unavailable) {
        return Refusal{{}, Unread::No, true};
    }
    if (incoming.unread != Unread::No) {
        return Refusal{{}, incoming.unread, false};
    }
    if (after.fitsEditor()) {
        return std::nullopt;
    }
    return Refusal{after, Unread::No, false};
}

void NoteTextView::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source)) {
        return;
    }
    // A drop reads what was read as its drag reached the note, and never what another drag
    // brought.
    const std::shared_ptr<const Incoming> incoming =
        isCurrentDrag(source) && m_drag->incoming
            ? m_drag->incoming
            : std::make_shared<const Incoming>(incomingFrom(source, textCursor()));
    if (const std::optional<Refusal> refusal =
            refusalOf(*incoming, NoteSize::afterInsertion(textCursor(), incoming->size))) {
        refuse(*refusal);
        return;
    }
    QTextDocument plain;
    const QTextDocument* kept = incoming->formatted.get();
    if (!kept) {
        QTextDocument scratch;
        scratch.setDefaultFont(defaultFont());
        scratch.setPlainText(incoming->plainText);
        keepContent(scratch, plain);
        kept = &plain;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertFragment(QTextDocumentFragment(kept));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool NoteTextView::isCurrentDrag(const QMimeData* data) const
{
    return m_drag && m_drag->data == data && m_drag->serial == ForeignDrag::serial();
}

void NoteTextView::follow(const QDropEvent* event)
{
    // Text moved within the note goes back when it cannot go where it is dropped (dropEvent).
    if (event->source() == viewport()) {
        m_drag.reset();
        return;
    }
    if (!isCurrentDrag(event->mimeData())) {
        // Qt hands every drag from another program the same data object, and one whose
        // program died over the note never left: what was read of it is not this drag's.
        m_drag = Drag{event->mimeData(),
                      ForeignDrag::serial(),
                      std::make_shared<const Incoming>(incomingFrom(event->mimeData())),
                      {}};
    }
}

void NoteTextView::dragEnterEvent(QDragEnterEvent* event)
{
    m_drag.reset();
    QTextEdit::dragEnterEvent(event);
    if (event->isAccepted()) {
        follow(event);
    }
}

void NoteTextView::dragMoveEvent(QDragMoveEvent* event)
{
    QTextEdit::dragMoveEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    follow(event);
    if (!m_drag) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // Where it would go: a drop puts it at the pointer, replacing nothing. Only the paragraph
    // it joins is read; the rest of the note is within the limits.
    m_drag->refusal = refusalOf(
        *m_drag->incoming, NoteSize::afterTyping(cursorForPosition(at), m_drag->incoming->size, textBytes()));
    if (!m_drag->refusal) {
        hideTip();
        return;
    }
    // Refused while it moves: a source in another process hears this answer, never the drop's,
    // and ends its drag as not dropped. The caret that marks where it would go goes too.
    event->ignore();
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
    if (!m_tip) {
        m_tip = new PointerTip(this);
    }
    m_tip->showAt(refusalWords(*m_drag->refusal, true), viewport()->mapToGlobal(at));
}

void NoteTextView::hideTip()
{
    if (m_tip) {
        m_tip->hide();
    }
}

void NoteTextView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTextEdit::dragLeaveEvent(event);
    hideTip();
    const std::optional<Drag> drag = std::exchange(m_drag, std::nullopt);
    // Let go where it was refused (or given up there): said once, in the message. A drag that
    // only passed over the note leaves with the pointer elsewhere, and one that leaves with the
    // button still held goes on elsewhere (or was given up by a key): the message would cover
    // the note mid-gesture. One that another drag followed is not this leave's.
    if (drag && drag->refusal && drag->serial == ForeignDrag::serial() && !ForeignDrag::buttonHeld() &&
        viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos()))) {
        refuse(*drag->refusal);
    }
}

} // namespace marbletray
