#pragma once

#include "formats/rtf/RtfDocument.h"
#include "formats/rtf/RtfTextDocument.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTextDocument;

namespace marbletray {

class NoteTextView;

/// The note's text area: loads the stored content once (RTF first, else the plain text),
/// reports each edit the user makes, follows the background it is given and takes each
/// outside change exactly once. Loading and taking in content clear the undo history and
/// are not reported. Encoding is left to the caller (at save time, not per keystroke). It
/// says how the rich text it was given read: one that did not is in the view only as its
/// plain text, and one read without parts the reader leaves out is in it without them; the
/// view then holds less than the note, and the caller must not save it from there.
class RichTextEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichTextEditor)

public:
    /// Content changed outside this editor; `version` identifies the change.
    struct ExternalContent
    {
        std::optional<QByteArray> rtfData;
        QString plainText;
        qint64 version = 0;
        /// `rtfData` as the RTF reader read it, where the caller read it already (none: it is
        /// read here).
        std::optional<RtfDocument> read;
    };

    RichTextEditor(const std::optional<QByteArray>& initialRTFData, const QString& initialPlainText,
                   const QColor& bgColor, std::function<void()> onTextChange, QWidget* parent = nullptr);
    /// The same with the content's `rtfData`, `plainText` and `read` (its version is not applied).
    RichTextEditor(const ExternalContent& initial, const QColor& bgColor, std::function<void()> onTextChange,
                   QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    /// Replaces the text when `content.version` differs from the last applied one; the
    /// insertion point stays where it was, within the new text.
    void applyExternalContent(const ExternalContent& content);
    qint64 appliedExternalVersion() const { return m_appliedExternalVersion; }
    /// How the rich text of the last content loaded or taken in read; none where it had none.
    std::optional<RtfTextDocument::Read> richTextRead() const { return m_richTextRead; }

    NoteTextView* textView() const { return m_textView; }
    QTextDocument* document() const;

    /// Puts `rtf` (when it reads as RTF) or else `plainText` into `document`; says how `rtf`
    /// read, none where there was none.
    static std::optional<RtfTextDocument::Read> load(QTextDocument* document,
                                                     const std::optional<QByteArray>& rtf,
                                                     const QString& plainText,
                                                     const std::optional<RtfDocument>& read = std::nullopt);

private:
    void replaceContent(const ExternalContent& content);

    NoteTextView* m_textView = nullptr;
    std::function<void()> m_onTextChange;
    QColor m_background;
    qint64 m_appliedExternalVersion = 0;
    bool m_replacing = false;
    std::optional<RtfTextDocument::Read> m_richTextRead;
};

} // namespace marbletray
