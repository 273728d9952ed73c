#pragma once

#include "model/NoteSize.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextEdit>

#include <memory>
#include <optional>

class QDropEvent;
class QMimeData;

namespace marbletray {

class PointerTip;

/// The text view of every note editor: rich text with Ctrl+B, Ctrl+I and Ctrl+U (Alt and
/// Super allowed, Shift not), four style actions, and pastes and drops limited to what a
/// note keeps (text, character styles, links, paragraphs; no images, no tables). A style
/// change over a selection is one undo step and one reported change. A paste, a drop or
/// typing that would take the note past what the editor holds (`NoteSize`) is refused
/// whole, the note unchanged, and said in a message over the window. A drag from elsewhere
/// is refused already while it moves over a place that cannot take it, or whose text could
/// not be read, so that its source, in any process, keeps its text. Each drag is judged by
/// its own data.
class NoteTextView final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTextView)

public:
    /// The default note text: 13 logical pixels (the codec's 13 points), the system family,
    /// no colour of its own (text follows the palette).
    static constexpr int defaultPixelSize = 13;

    enum class StyleAction
    {
        Bold,
        Italic,
        Underline,
        Reset,
    };

    explicit NoteTextView(QWidget* parent = nullptr);

    /// The default note style as a character format.
    static QTextCharFormat defaultFormat();
    /// The default note font.
    static QFont defaultFont();
    /// Sends `action` to the note text view that has the keyboard focus; none focused: nothing.
    /// For the style buttons of the hosts, which take no focus.
    static void sendStyleAction(StyleAction action);

    /// The message that says the last refusal, while it is shown.
    QWidget* refusalMessage() const { return m_refusal; }

    /// Formatted text longer than this many characters is not read: its plain form is taken
    /// instead, where the source offers one, and without one it is refused. Qt's reading of
    /// formatted text costs about 0.1 ms per KiB of styled paragraphs and up to 0.6 ms per KiB
    /// of tables on one core; this keeps the reading of any of it within about 100 ms, which
    /// holds the whole paste near the time the same text takes as plain text.
    static constexpr qsizetype maxReadHtmlChars = 128 * 1024;
    /// Nor is formatted text whose elements nest deeper than this (`HtmlNesting`): Qt's reading
    /// costs each element a walk over the elements it lies in, so tables nested 3,800 deep in
    /// 130 KB take seconds; at this depth any markup within the length above reads within about
    /// 1.5 times the time of the same markup unnested.
    static constexpr int maxReadHtmlNesting = 64;

Q_SIGNALS:
    /// An insertion was refused: the note would have measured `after`.
    void insertionRefused(const NoteSize::Measure& after);

public Q_SLOTS:
    void toggleBold();
    void toggleItalic();
    void toggleUnderlineAction();
    void resetStyling();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// Why formatted text that came without a plain form was not read, if it was not.
    enum class Unread
    {
        No,
        TooLong,
        /// Its elements nest too deep.
        TooDeep,
    };
    /// What a paste or a drop would put into the note, read once: formatted text as the note
    /// keeps it, or plain text as it came, and its measure.
    struct Incoming
    {
        std::shared_ptr<QTextDocument> formatted;
        QString plainText;
        NoteSize::Insertion size;
        /// Formatted text not read, with no plain form beside it.
        Unread unread = Unread::No;
        /// Offered, but the other program gave nothing for it (it gave up, or gave it empty).
        bool unavailable = false;
    };
    /// Why an insertion is refused: the note's measure after it, formatted text not read, or
    /// text the other program did not give.
    struct Refusal
    {
        NoteSize::Measure after;
        Unread unread = Unread::No;
        bool unavailable = false;
    };
    /// A drag from elsewhere over the note: its data, read when it reached the note, which
    /// drag it is (`ForeignDrag::serial`), and why the place the pointer was last over refuses
    /// it, if it does.
    struct Drag
    {
        const QMimeData* data = nullptr;
        quint64 serial = 0;
        std::shared_ptr<const Incoming> incoming;
        std::optional<Refusal> refusal;
    };

    /// What `source` would put in, read in that order: its plain form, then its formatted text
    /// only where the plain form is missing or would fit, into the note at `at` when given.
    static Incoming incomingFrom(const QMimeData* source,
                                 const std::optional<QTextCursor>& at = std::nullopt);
    /// Whether `m_drag` is the drag that brings `data`: the same data object, and no drag from
    /// another program has entered since (the last one may have ended without a word).
    bool isCurrentDrag(const QMimeData* data) const;
    /// `m_drag` as the drag of `event`, read from its data when it is another drag.
    void follow(const QDropEvent* event);
    /// Why `incoming` cannot go in, the note measuring `after` with it, if it cannot.
    static std::optional<Refusal> refusalOf(const Incoming& incoming, const NoteSize::Measure& after);
    /// The style action of a key press, if it is one.
    static std::optional<StyleAction> shortcutAction(const QKeyEvent* event);
    /// The words of a refusal: in the message, or while a drag is over the note.
    static QString refusalWords(const Refusal& refusal, bool whileDragged);
    void apply(StyleAction action);
    void toggleWeightOrItalic(bool bold);
    void toggleUnderline();
    /// Whether typing `text` over the selection keeps the note within the limits; refuses it
    /// otherwise. When it takes it, `m_typedBytes` holds the text's size with it.
    bool takesTyped(QStringView text);
    /// The bytes of the note's text, counted once for each change of the document.
    qint64 textBytes();
    /// After the text control had its key or input: the size with what was typed, when the
    /// document changed.
    void typed(quint64 changesBefore);
    void refuse(const NoteSize::Measure& after);
    void refuse(const Refusal& refusal);
    void hideTip();

    QPointer<QWidget> m_refusal;
    PointerTip* m_tip = nullptr;
    std::optional<Drag> m_drag;
    /// Changes of the document so far, and its size as of the change it was counted at.
    quint64 m_changes = 0;
    std::optional<std::pair<quint64, qint64>> m_measured;
    std::optional<qint64> m_typedBytes;
    bool m_dropping = false;
    bool m_refusedDrop = false;
};

} // namespace marbletray
