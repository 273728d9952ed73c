#pragma once

#include "model/NoteSize.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace marbletray {

class LinkStore;
struct LinkItem;

/// A note the note editor cannot take whole (larger than it takes, or with rich text that does
/// not read, or reads as less than the plain text beside it; from an import, another machine
/// or an older file), kept whole and never saved from here: words that say so and what to do,
/// its text read-only in a view laid out line by line where that can be laid out in time
/// (else not shown at all), Save Text As… to keep the text in a file of the user's (the rich
/// text as stored, where it does not read), and Delete Note…
class LargeNoteView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeNoteView)

public:
    /// Why the editor does not take the note.
    enum class Reason
    {
        /// Its text is past what the editor takes.
        TooLarge,
        /// Its rich text does not read as RTF (past the reader's limits, or no RTF).
        RichTextUnread,
        /// Its rich text reads as less text than the plain text stored with it.
        RichTextShorter,
    };

    explicit LargeNoteView(LinkStore& linkStore, QWidget* parent = nullptr);

    /// Shows `note`, whose text measures `measure`: its plain text, or `richText` when that
    /// was measured (the text of a rich text that says more than the plain text). For a note
    /// whose rich text cannot be taken, `measure` is its plain text's, which is what is shown.
    void setNote(const LinkItem& note, const NoteSize::Measure& measure,
                 const std::optional<QString>& richText, Reason reason = Reason::TooLarge);

    QLabel* message() const { return m_message; }
    /// The read-only text, null while the note's text is not shown.
    QPlainTextEdit* textView() const { return m_textView; }
    QLabel* status() const { return m_status; }

    /// Asks where to write the note's plain text (UTF-8), or its rich text as stored where that
    /// does not read, and writes it there.
    void saveText();
    /// Asks, then removes the note from the links.
    void deleteNote();

Q_SIGNALS:
    /// A save asked for is over: written, failed or cancelled.
    void saveFinished();

private:
    QString noteText() const;

    LinkStore& m_linkStore;
    QUuid m_noteId;
    QString m_name;
    std::optional<QString> m_text;
    std::optional<QByteArray> m_rtf;
    /// Save Text As… writes the rich text as stored: it is all the note holds whole.
    bool m_savesRichText = false;
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    bool m_saving = false;
};

} // namespace marbletray
