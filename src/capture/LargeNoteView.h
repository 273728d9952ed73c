#pragma once

#include "capture/NoteSize.h"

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

/// A note larger than the note editor takes (from an import, another machine or an older
/// file), kept whole and never saved from here: words that say so and what to do, its text
/// read-only in a view laid out line by line where that can be laid out in time (else not
/// shown at all), Save Text As… to keep the text in a file of the user's, and Delete Note…
class LargeNoteView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeNoteView)

public:
    explicit LargeNoteView(LinkStore& linkStore, QWidget* parent = nullptr);

    /// Shows `note`, whose text measures `measure`: its plain text, or `richText` when that
    /// was measured (the text of a rich text that says more than the plain text).
    void setNote(const LinkItem& note, const NoteSize::Measure& measure,
                 const std::optional<QString>& richText);

    QLabel* message() const { return m_message; }
    /// The read-only text, null while the note's text is not shown.
    QPlainTextEdit* textView() const { return m_textView; }
    QLabel* status() const { return m_status; }

    /// Asks where to write the note's plain text (UTF-8) and writes it there.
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
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_textView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    bool m_saving = false;
};

} // namespace marbletray
