#pragma once

#include "model/LinkItem.h"
#include "settings/links/AppearancePopoverView.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class QLabel;

namespace marbletray {

class BriskNoteEditorView;
class BrokenLinkWarningView;
class CapsuleButton;
class ExistenceChecker;
class IconPopoverButton;
class LinkIconView;
class NameEditButton;
class OneLineLabel;
class PathCapsule;
class SettingsController;
struct SettingsState;
class Workspace;

/// The inspector of the selected link: icon, name and kind; Open, Copy and Reveal; the
/// address or path with the broken-link warning; a note's text in place; a group's sort;
/// the dates and Delete. Built for one link (its id and kind) and refreshed in place from
/// the store's copy: a refresh never acts, and the note editor keeps its edits.
class LinkInspectorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkInspectorView)

public:
    LinkInspectorView(const LinkItem& link, SettingsController& controller, Workspace& workspace,
                      ExistenceChecker* checker = nullptr, QWidget* parent = nullptr);
    ~LinkInspectorView() override;

    const LinkItem& link() const { return m_link; }
    /// Whether `link` can be shown by this inspector (same id and kind).
    bool canShow(const LinkItem& link) const;
    /// Shows the stored state of the same link.
    void setLink(const LinkItem& link);
    /// Opens or closes the address editor as the state says.
    void applyState(const SettingsState& state);
    /// Saves the note's pending text at once.
    void flush();

    NameEditButton* nameButton() const { return m_nameButton; }
    QLabel* kindLabel() const { return m_kindLabel; }
    BriskNoteEditorView* noteEditor() const { return m_noteEditor; }
    PathCapsule* pathCapsule() const { return m_pathCapsule; }
    QFrame* urlPopover() const { return m_urlPopover; }
    QLineEdit* urlField() const { return m_urlField; }
    QToolButton* confirmURLButton() const { return m_confirmURL; }
    IconPopoverButton* appearanceButton() const { return m_appearanceButton; }
    AppearancePopoverView* appearancePopover() const { return m_appearance; }

    /// The created and modified lines of the footer (empty when a date is absent or the
    /// distant past). "Modified" is the later of the record's and a note's text's dates.
    static QStringList dateLines(const LinkItem& link);

private:
    void buildHeader(QWidget* host);
    void buildActions(QWidget* host);
    void buildPathSection(QWidget* host);
    void buildNoteSection(QWidget* host);
    void buildSortSection(QWidget* host);
    void buildFooter(QWidget* host);
    QString kindText() const;
    void openSelected();
    void copyPath();
    void revealInFinder();
    void showURLPopover(const QString& text);
    void closeURLPopover();

    LinkItem m_link;
    SettingsController& m_controller;
    Workspace& m_workspace;
    ExistenceChecker* m_checker;
    NameEditButton* m_nameButton = nullptr;
    LinkIconView* m_headerIcon = nullptr;
    IconPopoverButton* m_appearanceButton = nullptr;
    QPointer<AppearancePopoverView> m_appearance;
    QLabel* m_kindLabel = nullptr;
    OneLineLabel* m_pathLabel = nullptr;
    PathCapsule* m_pathCapsule = nullptr;
    BrokenLinkWarningView* m_warning = nullptr;
    BriskNoteEditorView* m_noteEditor = nullptr;
    QWidget* m_sortRow = nullptr;
    QLabel* m_datesLabel = nullptr;
    QPointer<QFrame> m_urlPopover;
    QPointer<QLineEdit> m_urlField;
    QPointer<QToolButton> m_confirmURL;
    /// Whether `setLink` has shown a link yet (the constructor's call shows every field).
    bool m_shown = false;
};

} // namespace marbletray
