#pragma once

#include "capture/LargeNoteView.h"
#include "capture/RichTextEditor.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace marbletray {

class ClockTimer;
class LinkStore;
struct LinkItem;

/// The editor of one note link. It loads the note when shown, saves half a second after
/// the last edit (restartable, on the `Clock`), on focus loss, when hidden or destroyed and
/// at quit, and announces each save with `noteContentDidChange` so that another editor of
/// the same note stays in step. It writes only when its text differs from what it last
/// loaded or saved. When the stored note changed behind pending edits, it keeps that other
/// version as a conflicting copy beside the note instead of overwriting it. When the note
/// leaves the tree (deleted here, or by a merge) while the editor holds text the store does
/// not have, that text is kept as a new note where the old one stood, the editor goes on
/// with it and says so; with nothing unsaved it tells its host that the note is gone. A note
/// the editor cannot take whole (`NoteSize::opening`: larger than it takes, or rich text it
/// cannot read whole) is shown by a `LargeNoteView` instead, kept whole and never saved from
/// here, also when it arrives while open; the editor comes back once the note fits again.
class BriskNoteEditorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskNoteEditorView)

public:
    static constexpr qreal noteColorWeight = 0.25;

    BriskNoteEditorView(const QUuid& noteId, LinkStore& linkStore, QWidget* parent = nullptr);
    ~BriskNoteEditorView() override;

    QUuid noteId() const { return m_noteId; }
    QUuid editorId() const { return m_editorId; }
    bool isLoaded() const { return m_isLoaded; }
    std::optional<QString> noteColorKey() const { return m_noteColorKey; }
    /// Whether edits were made since the last load, save or change taken in.
    bool hasPendingEdits() const { return m_dirty; }
    /// The version of the last outside change taken in (0: none).
    qint64 externalVersion() const { return m_externalVersion; }
    /// The text area, once the note is loaded; none while the note is larger than it takes.
    RichTextEditor* editor() const { return m_editor; }
    /// What shows a note larger than the editor takes, while it does.
    LargeNoteView* largeNoteView() const { return m_largeView; }
    /// Whether the note's text can be edited and styled here: not while the note is shown by
    /// a `LargeNoteView`.
    bool isTextEditable() const { return !m_largeView; }
    /// The notice shown once the editor's text was kept as a new note.
    QLabel* notice() const { return m_notice; }

    /// The note's colour (system yellow when none or unknown) blended with the window colour.
    QColor blendedBackground() const;

    void loadNote();
    void saveNote();
    void applyExternalChange();

Q_SIGNALS:
    /// The note left the tree and the editor held nothing unsaved: there is nothing left to
    /// edit (a note window closes).
    void noteRemoved();
    /// The note left the tree while the editor held unsaved text: that text is now the
    /// content of a new note, `keptId` named `keptName`, which the editor edits from now on.
    void noteReplaced(const QUuid& removedId, const QUuid& keptId, const QString& keptName);
    /// The note's text became editable, or read-only (`isTextEditable`): the hosts' style
    /// buttons follow it.
    void textEditableChanged(bool editable);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Content
    {
        QString plainText;
        QByteArray rtf;
    };
    Content encodeCurrent() const;
    void textChanged();
    /// Shows the content of `note`: in the editor, made or given the content when it fits,
    /// else in the view of large notes.
    void showContent(const LinkItem& note);
    void refreshColor();
    void keepConflictingCopy(const LinkItem& stored);
    /// After a change of the tree: remembers where the note stands, or acts on its removal.
    void followStore();
    /// Keeps text the store does not have as a new note where the removed one stood; false
    /// when there is none.
    bool keepUnsavedText();

    QUuid m_noteId;
    LinkStore& m_linkStore;
    QUuid m_editorId = QUuid::createUuid();
    std::unique_ptr<ClockTimer> m_saveTimer;
    QPointer<RichTextEditor> m_editor;
    QPointer<LargeNoteView> m_largeView;
    std::optional<QString> m_noteColorKey;
    /// The stored content as last loaded, saved or taken in, exactly as stored.
    std::optional<QString> m_lastSavedPlainText;
    std::optional<QByteArray> m_lastSavedRTFData;
    /// Where the note stood and what it was called, for a note that takes its place.
    QString m_knownName;
    std::optional<QString> m_knownColor;
    std::optional<QUuid> m_knownParent;
    qint64 m_knownIndex = 0;
    QLabel* m_notice = nullptr;
    bool m_isLoaded = false;
    bool m_dirty = false;
    bool m_destroying = false;
    bool m_refreshingColor = false;
    qint64 m_externalVersion = 0;
};

} // namespace marbletray
