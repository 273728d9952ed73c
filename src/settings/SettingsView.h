#pragma once

#include "settings/links/LinkInspectorView.h"
#include "settings/widgets/WidgetsSettingsView.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <vector>

class QFocusFrame;
class QLabel;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QToolButton;

namespace marbletray {

class CapsuleButton;
class ExistenceChecker;
class HotKey;
class InfoView;
class LinksEditorState;
class LinksTreeView;
class LinkStore;
class SettingsController;
class Workspace;

/// The content of a settings window. In mode `content` it is the links editor: the tree
/// of links in a sidebar, the inspector of the selected link (or a hint), and a bottom bar
/// that creates links, groups and notes. Alt with the arrow keys moves, indents and
/// outdents the selected link from anywhere in the window. Deleting asks first, with
/// Cancel as the default. Main thread only.
class SettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    enum class Mode
    {
        Content,
        Settings
    };

    /// `workspace` opens links (not owned); `checker` tests file existence (the shared one
    /// when null); `hotKey` is the global hot key whose state the preferences show.
    SettingsView(Mode mode, LinkStore& store, Workspace& workspace, QWidget* parent = nullptr,
                 ExistenceChecker* checker = nullptr, HotKey* hotKey = nullptr);
    ~SettingsView() override;

    Mode mode() const { return m_mode; }
    SettingsController& controller() const { return *m_controller; }
    LinksTreeView* tree() const { return m_tree; }
    /// The inspector of the selected link; null while nothing is selected.
    LinkInspectorView* inspector() const { return m_inspector; }
    QWidget* placeholder() const { return m_placeholder; }
    CapsuleButton* newGroupButton() const { return m_newGroupButton; }
    /// The open delete confirmation, add-group sheet.
    QMessageBox* deleteConfirmation() const { return m_deleteBox; }
    QDialog* addGroupSheet() const { return m_addGroupSheet; }
    /// The open about/welcome sheet.
    InfoView* infoView() const;
    /// The widget list under the links tree, and the detail of the selected widget.
    WidgetsSettingsView* widgetList() const { return m_widgetList; }
    WidgetsSettingsView* widgetDetail() const { return m_widgetDetail; }
    /// Where the widget detail's option panels come from.
    void setWidgetPanelFactory(WidgetsSettingsView::PanelFactory factory);
    /// The widget list's height in a sidebar `sidebarHeight` high: 30 %, within 150 to 220.
    static int widgetListHeight(int sidebarHeight);
    /// What the delete confirmation says of `link`: a file or folder link goes, never the
    /// file or folder; a group goes with its links; a note goes with its text.
    static QString deleteMessage(const LinkItem& link);

    /// Saves what the note editor holds (the window closes or the application quits).
    void flush();

Q_SIGNALS:
    /// The about/welcome sheet came on screen.
    void infoViewShown(QWidget* sheet);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Return on a focused button of the window clicks it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    /// Tab goes tree, inspector, bottom bar.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildBottomBar();
    void installShortcuts();
    /// Brings the widgets in step with the controller's state; acts on nothing.
    void render();
    /// Takes what a tree row wrote into the tree's state.
    void takeTreeState();
    /// Opens the name editor of the selected link `id`.
    void renameLink(const QUuid& id);
    void renderDetail();
    /// What Tab visits: the tree, the inspector's controls top to bottom, the bottom bar.
    QList<QWidget*> tabChain() const;
    void presentDeleteConfirmation();
    void presentAddGroupSheet();
    void presentInfoView();

    Mode m_mode;
    LinkStore& m_store;
    Workspace& m_workspace;
    ExistenceChecker* m_checker;
    SettingsController* m_controller;
    LinksEditorState* m_treeState;
    LinksTreeView* m_tree = nullptr;
    QStackedWidget* m_detail = nullptr;
    QWidget* m_placeholder = nullptr;
    QScrollArea* m_inspectorScroll = nullptr;
    QWidget* m_inspectorHost = nullptr;
    QPointer<LinkInspectorView> m_inspector;
    CapsuleButton* m_newGroupButton = nullptr;
    QWidget* m_bottomBar = nullptr;
    /// Alt+Up, Alt+Down, Alt+Left, Alt+Right: enabled while a link is selected.
    std::vector<QShortcut*> m_moveShortcuts;
    QPointer<QFocusFrame> m_focusFrame;
    QMetaObject::Connection m_focusWatch;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QDialog> m_addGroupSheet;
    QPointer<InfoView> m_infoView;
    QWidget* m_sidebar = nullptr;
    QScrollArea* m_widgetListScroll = nullptr;
    WidgetsSettingsView* m_widgetList = nullptr;
    WidgetsSettingsView* m_widgetDetail = nullptr;
    bool m_rendering = false;
    bool m_appeared = false;
};

} // namespace marbletray
