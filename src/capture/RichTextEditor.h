#pragma once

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
/// says whether the rich text it was given read as RTF: one that did not is in the view only
/// as its plain text, which may hold less, and the caller must not save it from there.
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
    };

    RichTextEditor(const std::optional<QByteArray>& initialRTFData, const QString& initialPlainText,
                   const QColor& bgColor, std::function<void()> onTextChange, QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    /// Replaces the text when `content.version` differs from the last applied one; the
    /// insertion point stays where it was, within the new text.
    void applyExternalContent(const ExternalContent& content);
    qint64 appliedExternalVersion() const { return m_appliedExternalVersion; }
    /// Whether the last content loaded or taken in had no rich text, or rich text that read as RTF.
    bool readRichText() const { return m_readRichText; }

    NoteTextView* textView() const { return m_textView; }
    QTextDocument* document() const;

    /// Puts `rtf` (when it reads as RTF) or else `plainText` into `document`; false when there
    /// was `rtf` and it did not read.
    static bool load(QTextDocument* document, const std::optional<QByteArray>& rtf, const QString& plainText);

private:
    void replaceContent(const std::optional<QByteArray>& rtf, const QString& plainText);

    NoteTextView* m_textView = nullptr;
    std::function<void()> m_onTextChange;
    QColor m_background;
    qint64 m_appliedExternalVersion = 0;
    bool m_replacing = false;
    bool m_readRichText = true;
};

} // namespace marbletray
