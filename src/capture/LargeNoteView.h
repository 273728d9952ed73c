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

/// A note the note editor cannot take whole (`NoteSize::opening`: larger than it takes, or
/// with rich text that does not read, leaves parts out or reads as less than the plain text
/// beside it; from an import, another machine or an older file), kept whole and never saved
/// from here: words that say so and what to do, its text read-only in a view laid out line by
/// line where that can be laid out in time (else not shown at all), Save Text As… to keep its
/// text in a file of the user's, Save Formatted Text As… to keep its rich text as stored, and
/// Delete Note… The words advise deleting it only after the saves that keep all it holds.
class LargeNoteView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeNoteView)

public:
    explicit LargeNoteView(LinkStore& linkStore, QWidget* parent = nullptr);

    /// Shows `note`, opened read-only for `opening`, whose text measures `measure`: its plain
    /// text, or `richText` when that was measured (the text of a rich text that says more than
    /// the plain text, where that is too large).
    void setNote(const LinkItem& note, const NoteSize::Opening& opening, const NoteSize::Measure& measure,
                 const std::optional<QString>& richText);

    QLabel* message() const { return m_message; }
    /// The read-only text, null while the note's text is not shown.
    QPlainTextEdit* textView() const { return m_textView; }
    QLabel* status() const { return m_status; }

    /// Asks where to write the note's text (UTF-8), and writes it there.
    void saveText();
    /// Asks where to write the note's rich text, as stored, and writes it there.
    void saveRichText();
    /// Asks, then removes the note from the links.
    void deleteNote();

Q_SIGNALS:
    /// A save asked for is over: written, failed or cancelled.
    void saveFinished();

private:
    QString noteText() const;
    void save(bool richText);

    LinkStore& m_linkStore;
    QUuid m_noteId;
    QString m_name;
    std::optional<QString> m_text;
    std::optional<QByteArray> m_rtf;
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_saveRichTextButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    bool m_saving = false;
};

} // namespace marbletray
