#include "capture/LargeNoteView.h"

#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/SizeText.h"
#include "platform/look/WriteFailure.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log largeNoteViewLog("NoteEditor");

/// A file name made of the note's name: no folder separators or controls, not hidden.
QString fileNameFor(const QString& name, const QString& suffix)
{
    QString base;
    for (const QChar c : PlainText::oneLine(name)) {
        base.append(c == u'/' || c == u'\\' || c.category() == QChar::Other_Control ? QChar(u'-') : c);
    }
    base = base.trimmed();
    while (base.startsWith(u'.')) {
        base.remove(0, 1);
    }
    if (base.isEmpty()) {
        base = Strings::text(QStringLiteral("note.defaultName"));
    }
    return base.left(120) + suffix;
}

constexpr qint64 mebibyte = 1024 * 1024;

qint64 unitOf(qint64 bytes)
{
    return bytes < mebibyte ? 1024 : mebibyte;
}

/// `bytes` in tenths of its unit, to the nearest.
qint64 tenthsOf(qint64 bytes)
{
    const qint64 unit = unitOf(bytes);
    return bytes / unit * 10 + (bytes % unit * 10 + unit / 2) / unit;
}

/// A size to the nearest tenth, in KiB under 1 MiB and in MiB from there: a note of 2 MiB and
/// 53 bytes holds "2 MiB", not 3.
OwnWords sizeText(qint64 bytes)
{
    return OwnWords(
        SizeText::of(tenthsOf(bytes), unitOf(bytes) == mebibyte ? SizeText::Unit::MiB : SizeText::Unit::KiB));
}

/// `bytes`, past `limit`, in the sentence `past` ("%1" the size, "%2" the limit) where its
/// size reads as more than the limit, else in `justPast` ("a little more than" the limit): a
/// size is never said as the limit, nor as nearly twice what it is.
QString pastLimit(qint64 bytes, qint64 limit, const char* past, const char* justPast)
{
    if (unitOf(bytes) != unitOf(limit) || tenthsOf(bytes) > tenthsOf(limit)) {
        return Sentence::text(past, sizeText(bytes), sizeText(limit));
    }
    return Sentence::text(justPast, sizeText(limit));
}

/// `text` as the view lays it out: short paragraphs joined into blocks of about 4 KiB by line
/// breaks (U+2028, which a copy gives back as "\n"). The view makes, measures and keeps a
/// block of its own for every paragraph, out of sight too: a million empty lines took
/// 8 s to show and four hundred of these blocks 0.2 s.
QString inBlocks(const QString& text)
{
    constexpr qsizetype blockChars = 4096;
    QString out = text;
    qsizetype blockStart = 0;
    for (qsizetype i = out.indexOf(u'\n'); i >= 0; i = out.indexOf(u'\n', i + 1)) {
        if (i - blockStart >= blockChars) {
            blockStart = i + 1;
        } else {
            out[i] = QChar::LineSeparator;
        }
    }
    return out;
}

} // namespace

LargeNoteView::LargeNoteView(LinkStore& linkStore, QWidget* parent)
    : QWidget(parent)
    , m_linkStore(linkStore)
    , m_message(new QLabel(this))
    , m_status(new QLabel(this))
    , m_saveButton(new QPushButton(Strings::text(QStringLiteral("note.large.saveText")), this))
    , m_saveRichTextButton(new QPushButton(Strings::text(QStringLiteral("note.large.saveRichText")), this))
    , m_deleteButton(new QPushButton(Strings::text(QStringLiteral("note.large.delete")), this))
{
    setObjectName(QStringLiteral("largeNoteView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    m_message->setObjectName(QStringLiteral("largeNoteMessageLabel"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);
    m_status->setObjectName(QStringLiteral("largeNoteStatusLabel"));
    // It names a path: outside text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    column->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_saveButton->setObjectName(QStringLiteral("saveNoteTextPushButton"));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &LargeNoteView::saveText);
    buttons->addWidget(m_saveButton);
    m_saveRichTextButton->setObjectName(QStringLiteral("saveNoteRichTextPushButton"));
    m_saveRichTextButton->setAutoDefault(false);
    connect(m_saveRichTextButton, &QPushButton::clicked, this, &LargeNoteView::saveRichText);
    buttons->addWidget(m_saveRichTextButton);
    m_deleteButton->setObjectName(QStringLiteral("deleteLargeNotePushButton"));
    m_deleteButton->setAutoDefault(false);
    connect(m_deleteButton, &QPushButton::clicked, this, &LargeNoteView::deleteNote);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}

void LargeNoteView::setNote(const LinkItem& note, const NoteSize::Opening& opening,
                            const NoteSize::Measure& measure, const std::optional<QString>& richText)
{
    using Reason = NoteSize::Opening::Reason;
    m_noteId = note.id;
    m_name = note.name;
    m_text = richText ? richText : note.noteContent;
    m_rtf = note.noteRTFData;
    const bool tooLarge = opening.reason == Reason::TooLarge || opening.reason == Reason::Editable;
    const bool shown = measure.fitsShown() && (tooLarge || measure.bytes > 0);
    // Not shown for its size, or for its longest paragraph alone.
    const QString notShown =
        measure.bytes > NoteSize::maxShownBytes
            ? Strings::text(QStringLiteral("note.large.notShown"))
            : Sentence::text("note.large.notShownParagraph %@", sizeText(measure.longestParagraphBytes));
    QString words;
    switch (opening.reason) {
    case Reason::Editable:
    case Reason::TooLarge:
        words = measure.bytes > NoteSize::maxTextBytes
                    ? pastLimit(measure.bytes, NoteSize::maxTextBytes, "note.large.tooLarge %@ %@",
                                "note.large.justTooLarge %@")
                : measure.longestParagraphBytes > NoteSize::maxParagraphBytes
                    ? pastLimit(measure.longestParagraphBytes, NoteSize::maxParagraphBytes,
                                "note.large.longParagraph %@ %@", "note.large.justLongParagraph %@")
                    : Sentence::text("note.large.manyParagraphs %lld %lld", measure.paragraphs,
                                     NoteSize::maxParagraphs);
        words += QLatin1Char(' ') + (shown ? Strings::text(QStringLiteral("note.large.shown")) : notShown);
        break;
    case Reason::RichTextUnread:
    case Reason::RichTextLeftOut:
    case Reason::RichTextShorter:
        words = opening.reason == Reason::RichTextShorter
                    ? Strings::text(QStringLiteral("note.large.richTextShorter"))
                : opening.reason == Reason::RichTextLeftOut
                    ? Strings::text(QStringLiteral("note.large.richTextLeftOut"))
                : m_rtf && m_rtf->size() > RtfReader::Limits{}.maxBytes
                    ? pastLimit(m_rtf->size(), RtfReader::Limits{}.maxBytes,
                                "note.large.richTextTooLarge %@ %@", "note.large.richTextJustTooLarge %@")
                    : Strings::text(QStringLiteral("note.large.richTextUnreadable"));
        // The rich text's own text, where no plain text is stored beside it.
        words +=
            QLatin1Char(' ') + (shown ? Strings::text(richText ? QStringLiteral("note.large.richTextShown")
                                                               : QStringLiteral("note.large.plainShown"))
                                : measure.bytes == 0 ? Strings::text(QStringLiteral("note.large.noPlainText"))
                                                     : notShown);
        break;
    }
    // Deleting is advised only after the saves that keep all the note holds: its text where it
    // has nothing else; its rich text where that holds it all; else both.
    words += QLatin1Char(' ') + Strings::text(!m_rtf ? (shown ? QStringLiteral("note.large.advice")
                                                              : QStringLiteral("note.large.adviceNotShown"))
                                              : opening.richTextHoldsAll
                                                  ? QStringLiteral("note.large.adviceRichText")
                                                  : QStringLiteral("note.large.adviceBoth"));
    m_saveButton->setVisible(!m_rtf || (m_text && !m_text->isEmpty()));
    m_saveRichTextButton->setVisible(m_rtf.has_value());
    m_message->setText(words);
    m_status->hide();
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (shown) {
        if (!m_textView) {
            m_textView = new QPlainTextEdit(this);
            m_textView->setObjectName(QStringLiteral("largeNoteTextView"));
            m_textView->setReadOnly(true);
            m_textView->setFrameShape(QFrame::NoFrame);
            m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // The text fills what the words and buttons leave.
            column->insertWidget(column->count() - 1, m_textView, 1);
            column->setStretch(column->count() - 1, 0);
        }
        m_textView->setPlainText(inBlocks(noteText()));
    } else if (m_textView) {
        delete m_textView;
        m_textView = nullptr;
    }
}

QString LargeNoteView::noteText() const
{
    if (m_text) {
        return *m_text;
    }
    // A note from elsewhere may carry its rich text alone: its text as the reader reads it,
    // without a document made of it.
    const std::optional<RtfDocument> read = m_rtf ? RtfReader::read(*m_rtf) : std::nullopt;
    return read ? read->plainText() : QString();
}

void LargeNoteView::saveText()
{
    save(false);
}

void LargeNoteView::saveRichText()
{
    save(true);
}

void LargeNoteView::save(bool richText)
{
    FileChooser* chooser = m_linkStore.fileChooser();
    if (!chooser || m_saving || (richText && !m_rtf)) {
        Q_EMIT saveFinished();
        return;
    }
    const QString suggested =
        QDir(QDir::homePath())
            .filePath(fileNameFor(m_name, richText ? QStringLiteral(".rtf") : QStringLiteral(".txt")));
    const std::optional<QString> path =
        richText ? chooser->chooseRichTextDestination(
                       suggested, Strings::text(QStringLiteral("note.large.saveRichTextTitle")))
                 : chooser->chooseTextDestination(suggested,
                                                  Strings::text(QStringLiteral("note.large.saveTitle")));
    if (!path) {
        Q_EMIT saveFinished();
        return;
    }
    m_saving = true;
    m_saveButton->setEnabled(false);
    m_saveRichTextButton->setEnabled(false);
    Dispatch::background(
        this,
        [target = *path, bytes = richText ? *m_rtf : noteText().toUtf8()] {
            // The note's text, for this user alone, wherever it goes (a link the user chose
            // keeps leading to it); kept only once the disk gives back the very bytes.
            FileWriter::Options options;
            options.links = FileWriter::Links::FollowToRegularFile;
            options.check = FileWriter::readsBackAsWritten(bytes);
            return FileWriter::write(target, bytes, options);
        },
        [this, target = *path](const FileWriter::Result& written) {
            m_saving = false;
            m_saveButton->setEnabled(true);
            m_saveRichTextButton->setEnabled(true);
            if (written.ok()) {
                m_status->setText(Sentence::text("note.large.saved %@", target));
            } else {
                largeNoteViewLog.error("Texte de la note non enregistré : %{public}s", written.error);
                m_status->setText(writeFailureText("note.large.saveFailed %@", target, written));
            }
            m_status->show();
            Q_EMIT saveFinished();
        });
}

void LargeNoteView::deleteNote()
{
    const LinkLocation location = m_linkStore.findLinkLocation(m_noteId);
    if (!location.found()) {
        return;
    }
    const QString title = Strings::text(QStringLiteral("delete.confirmTitleNote"));
    auto* box = new PlainMessageBox(QMessageBox::Warning, title,
                                    Sentence::text("delete.confirmMessageNote %@", location.link->name),
                                    QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteLargeNoteMessageBox"));
    PlainMessageBox::openToAct(box, Strings::text(QStringLiteral("delete.confirm")),
                               QStringLiteral("deleteConfirmPushButton"), [this](bool remove) {
                                   // Looked up again: the tree may have changed while the question was open.
                                   const LinkLocation now = m_linkStore.findLinkLocation(m_noteId);
                                   if (remove && now.found()) {
                                       m_linkStore.removeLink(*now.link);
                                   }
                               });
}

} // namespace marbletray
