#include "capture/NoteTextView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <optional>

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

bool isBold(const QTextCharFormat& format)
{
    return format.fontWeight() >= QFont::DemiBold;
}

/// Only what a note keeps: text with its character styles and links, and paragraphs with
/// their alignment. Images and other objects are dropped; table cells become paragraphs.
QTextDocumentFragment keptContent(const QTextDocument& source)
{
    QTextDocument clean;
    QTextCursor out(&clean);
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
    return QTextDocumentFragment(&clean);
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
    QTextEdit::keyPressEvent(event);
}

bool NoteTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasHtml() || source->hasText());
}

void NoteTextView::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source)) {
        return;
    }
    QTextDocument scratch;
    scratch.setDefaultFont(defaultFont());
    if (source->hasHtml()) {
        scratch.setHtml(source->html());
    } else {
        scratch.setPlainText(source->text());
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertFragment(keptContent(scratch));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace marbletray
