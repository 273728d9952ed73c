/*
 * Shows a note's text in a NoteTextView and fills its document from RTF or, failing that, plain
 * text. The constructor and applyExternalContent() both go through replaceContent(), which has
 * load() fill the document and then clears the undo history and the modified flag. m_replacing is
 * set for that whole time, so the textChanged handler passes on only changes that come from
 * elsewhere.
 */
#include "capture/RichTextEditor.h"

#include "capture/NoteTextView.h"
#include "formats/rtf/RtfTextDocument.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

namespace marbletray {
namespace {

void setInsets(QTextDocument* document)
{
    // setDocumentMargin() also writes its value to the root frame's margins, so it has to come
    // before the four values set below.
    document->setDocumentMargin(0);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setLeftMargin(4);
    root.setRightMargin(4);
    root.setTopMargin(8);
    root.setBottomMargin(8);
    document->rootFrame()->setFrameFormat(root);
}

} // namespace

// Wraps the two values as content with version 0 and no parsed document, so load() parses the
// bytes itself.
RichTextEditor::RichTextEditor(const std::optional<QByteArray>& initialRTFData,
                               const QString& initialPlainText, const QColor& bgColor,
                               std::function<void()> onTextChange, QWidget* parent)
    : RichTextEditor(ExternalContent{initialRTFData, initialPlainText, 0, std::nullopt}, bgColor,
                     std::move(onTextChange), parent)
{}

RichTextEditor::RichTextEditor(const ExternalContent& initial, const QColor& bgColor,
                               std::function<void()> onTextChange, QWidget* parent)
    : QWidget(parent)
    , m_textView(new NoteTextView(this))
    , m_onTextChange(std::move(onTextChange))
{
    setObjectName(QStringLiteral("richTextEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundColor(bgColor);
    // m_appliedExternalVersion stays 0 here whatever version `initial` carries, so a later
    // external change is compared with 0.
    replaceContent(initial);
    m_textView->moveCursor(QTextCursor::Start);
    connect(m_textView, &QTextEdit::textChanged, this, [this] {
        if (!m_replacing && m_onTextChange) {
            m_onTextChange();
        }
    });
}

QTextDocument* RichTextEditor::document() const
{
    return m_textView->document();
}

void RichTextEditor::setBackgroundColor(const QColor& color)
{
    m_background = color;
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, color);
    m_textView->setPalette(palette);
}

std::optional<RtfTextDocument::Read> RichTextEditor::load(QTextDocument* document,
                                                          const std::optional<QByteArray>& rtf,
                                                          const QString& plainText,
                                                          const std::optional<RtfDocument>& parsed)
{
    document->setDefaultFont(NoteTextView::defaultFont());
    // RTF that reads wins, even without characters.
    std::optional<RtfTextDocument::Read> read;
    if (rtf) {
        read = parsed ? RtfTextDocument::read(*parsed, document) : RtfTextDocument::read(*rtf, document);
    }
    // A failed read is still returned, so the caller can tell that plain text took the place of
    // the RTF. setPlainText() replaces the whole document, whatever the reader had put there.
    if (!read || !read->ok) {
        document->setPlainText(plainText);
    }
    setInsets(document);
    return read;
}

void RichTextEditor::replaceContent(const ExternalContent& content)
{
    m_replacing = true;
    m_richTextRead = load(document(), content.rtfData, content.plainText, content.read);
    // Undo must not step back past content that was loaded or taken in.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    // An empty document has no characters to take a format from, so the format for the next typed
    // text is set explicitly.
    if (document()->isEmpty()) {
        m_textView->setCurrentCharFormat(NoteTextView::defaultFormat());
    }
    m_replacing = false;
}

void RichTextEditor::applyExternalContent(const ExternalContent& content)
{
    // A repeated version leaves text, caret and undo history untouched.
    if (content.version == m_appliedExternalVersion) {
        return;
    }
    m_appliedExternalVersion = content.version;
    const int location = m_textView->textCursor().selectionStart();
    replaceContent(content);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The end of the new text is the last valid position: a caret at 40 goes to 12 when the new
    // text has 12 characters. A selection collapses to its start.
    cursor.setPosition(std::min(location, cursor.position()));
    m_textView->setTextCursor(cursor);
}

} // namespace marbletray
