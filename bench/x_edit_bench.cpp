// What an edit of the links editor costs the user on a real X server, at 10,000 and 50,000
// links (the store benchmark's tree: nested groups, favicons on the web links, notes), in the
// settings windows the menu-bar controller makes as the program makes them. The benchmark
// starts a private Xvfb with openbox and plays the user from a thread of its own, through
// XTest: each figure runs from the input event that makes the edit to the moment the frame
// that shows it has reached the X server, popovers and dialogs gone (XBench.h):
//   rename   Return in the name popover (opened with a click, the new name typed);
//   move     Alt+Down on the selected link (Alt+Up on the next round, so that it stays put);
//   delete   the release of the confirmation's Delete button (the Delete key asked); the
//            link comes back between rounds;
//   drop     the release of the button at the end of a real drag of a row through Qt's drag
//            loop, before the row after next;
//   export   the release of the save dialog's Save button to the confirmation shown (the
//            file is written on a worker meanwhile; it was encoded, on a worker too, before
//            the dialog opened); "export, closed": the confirmation's OK to the message gone;
//   import   the release of the open dialog's Open button to the question shown, plus the
//            release of its Replace All button (after a reader's pause) to the result shown.
// Each of the four tree edits is also followed at once by the menu the global hot key pops up
// at the pointer (its handler's call: no key is grabbed here), timed to its frame, then by the
// same menu once more: "<edit>, then menu" is the edit plus what the first show costs beyond
// the second, which is what the user feels when they edit and then open the menu.
// Type-to-find in the links editor, on the tree's names ("Link <n>") and again on the tree
// with its links named "Project notes page <n>" (names that share their first nineteen
// letters): the editor opened anew, its first link clicked and the last link's name typed
// key by key ("link 49999", a space in it), each key that moves the selection timed to its
// frame: the first key after the editor's start, then the others (the one that goes from
// "... 4999" to "... 49999" passes most of the list); then a link renamed and the first key
// of a new search, and a link moved and the first key of a new search. Each key must select
// the row a plain pass over the rows finds. Goal: every key within one 60 Hz frame at 50,000
// links (the 90th percentile of each figure's keys).
// The export and the import are also timed on the same links with one big folder first
// (StoreBenchTree.h), whose first top-level group outweighs every piece of a split.
// An export and an import are also split into the program's own share (from the file
// dialog's end to the show of the box that follows, and for an import from the question's
// end to the show of the result's box) and the windows' share (the file dialog closing, each
// box appearing through the window manager), which is the same whatever the tree.
// Goals at 10,000 links: the main thread's processor time (CLOCK_THREAD_CPUTIME_ID) at most
// 8 ms and the wall time at most one 60 Hz frame; each figure at 50,000 links at most 1.25
// times its figure at 10,000; an import at most 1.5 times a plain read and parse of the same
// file, the two timed one after the other in every round of the same run (medians). The
// export's own wall time is its write, synced to disk before "Exported" is said: no frame
// holds it, and it is printed without a goal. Each
// figure is the median of its rounds, the 90th percentile beside it (Google Benchmark's own
// "Time" column is the mean wall time of those rounds, its "CPU" column the playing
// thread's). A round on 1,000 links warms the process up and is not compared. Path checks of
// file links are background work and answer nothing here. Everything lives in temporary
// folders; the X server and the window manager end with the benchmark.
//   x_edit_bench [--benchmark_filter=...]

#include "app/MenuBarManager.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/json/JsonReader.h"
#include "platform/look/Motion.h"
#include "platform/settings/Defaults.h"
#include "services/ActivitySpinner.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/preferences/PreferencesController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "Samples.h"
#include "StoreBenchTree.h"
#include "XBench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace marbletray;
using bench::x::between;
using bench::x::Figure;
using bench::x::Stamp;
using bench::x::StepFailed;

namespace {

constexpr double cpuGoalMs = 8.0;
constexpr double frameMs = 1000.0 / 60.0;
constexpr double growthGoal = 1.25;
constexpr double importGoal = 1.5;
constexpr int warmUpLinks = 1'000;
// The figures of an export made with the desktop's animations off.
const std::string stillExport = "export, animations off";
// A step that does not come about in this time has failed (a slow machine under load stays
// far below it).
constexpr int stepTimeoutMs = 60'000;
// A quick reader's answer to the import's question.
constexpr std::chrono::milliseconds answerPause(300);

// ---- The program, on the main thread -----------------------------------------------------

struct Program
{
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> manager;
    bench::SilentChecker checker;
    bench::NullWorkspace workspace;
    int size = 0;
    bench::TreeShape shape = bench::TreeShape::Groups;
    bool longNames = false;

    Program()
    {
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        store = std::make_unique<LinkStore>(defaults);
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
        bench::makeSettingsWindows(*manager, workspace, checker);
    }

    ~Program()
    {
        closeWindows();
        manager.reset();
        store.reset();
    }

    void closeWindows()
    {
        for (QWidget* window : {manager->settingsWindow(), manager->appSettingsWindow()}) {
            if (window) {
                window->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// False when the tree was that size and shape (and had those names) already.
    bool useTree(int links, bench::TreeShape kind, bool longNames = false)
    {
        if (size == links && shape == kind && this->longNames == longNames) {
            return false;
        }
        closeWindows();
        std::vector<LinkItem> tree = bench::makeTree(links, kind);
        if (longNames) {
            withLongNames(tree);
        }
        store->setLinks(std::move(tree));
        store->saveLinks(false);
        Defaults::instance().flush();
        size = links;
        shape = kind;
        this->longNames = longNames;
        return true;
    }

    /// Every link's name made "Project notes page <n>" for its "Link <n>": names that share
    /// their first nineteen letters.
    static void withLongNames(std::vector<LinkItem>& list)
    {
        for (LinkItem& item : list) {
            if (item.children) {
                withLongNames(item.children->edit());
            } else {
                item.name.replace(QStringLiteral("Link "), longNamePrefix);
            }
        }
    }
    static inline const QString longNamePrefix = QStringLiteral("Project notes page ");

    /// The tree as it is now in an export file of the home folder (where the import's dialog
    /// opens): the file a user restores. Empty when it could not be written.
    QString writeExportFile()
    {
        const QString path = QDir::home().filePath(QStringLiteral("links-%1.mtexport").arg(size));
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (file.open(QIODevice::WriteOnly) && file.write(store->exportJSON().data) >= 0 && file.commit()) {
            return path;
        }
        return {};
    }

    QWidget* editor() const { return manager->settingsWindow(); }
    QWidget* preferences() const { return manager->appSettingsWindow(); }
    SettingsView* editorView() const { return editor() ? editor()->findChild<SettingsView*>() : nullptr; }
    /// The links editor's list of links, whatever kind of item view shows it.
    QAbstractItemView* linksView() const
    {
        return editor() ? editor()->findChild<QAbstractItemView*>(QStringLiteral("linksTreeView")) : nullptr;
    }
    QUuid selectedId() const
    {
        const SettingsView* view = editorView();
        return view && view->controller().state().selectedLink ? view->controller().state().selectedLink->id
                                                               : QUuid();
    }
};

// The first leaf group's links and notes, the first rows of the tree.
const LinkItem& firstLeafGroup(const LinkStore& store)
{
    return store.links()[0].children->at(0).children->at(0);
}

QUuid memberId(const Program& p, size_t at)
{
    return firstLeafGroup(*p.store).children->at(at).id;
}

/// Whether the window of `widget` is mapped and exposed on the X server.
bool onScreen(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window && widget->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

/// The shown child of `root` named `name` (a widget rebuilt keeps its name while the old
/// one waits to be deleted).
template <class Widget = QWidget> Widget* shownChild(const QWidget* root, const QString& name)
{
    if (!root) {
        return nullptr;
    }
    for (Widget* child : root->findChildren<Widget*>(name)) {
        if (child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}

/// Whether `widget` (taken before the edit) is gone from the screen.
bool gone(const QPointer<QWidget>& widget)
{
    return !widget || !widget->isVisible();
}

/// The modal window on top, when it is named `name` and shown (the program's message boxes
/// are modal over their window). Cheap enough to ask at every frame.
template <class Widget = QWidget> Widget* modalNamed(const QString& name)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == name && modal->isVisible() ? qobject_cast<Widget*>(modal)
                                                                      : nullptr;
}

std::optional<QPoint> centreOf(const QWidget* widget)
{
    if (!widget || !widget->isVisible() || !bench::x::placedAsOnServer(widget)) {
        return std::nullopt;
    }
    return widget->mapToGlobal(widget->rect().center());
}

/// The row of `id` in the links editor, scrolled into view: the point `fraction` of the way
/// down it.
std::optional<QPoint> rowPoint(const Program& p, const QUuid& id, double fraction = 0.5)
{
    QAbstractItemView* view = p.linksView();
    const LinkItem* link = p.store->link(id);
    if (!view || !link || !bench::x::placedAsOnServer(view)) {
        return std::nullopt;
    }
    QAbstractItemModel* model = view->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, link->name, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
        return std::nullopt;
    }
    view->scrollTo(found.first());
    const QRect row = view->visualRect(found.first());
    return view->viewport()->mapToGlobal(QPoint(row.center().x(), row.top() + int(row.height() * fraction)));
}

/// The hot key's menu, shown.
QMenu* shownMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() && menu->objectName() == QLatin1String("popupLinksMenu") ? menu
                                                                                              : nullptr;
}

/// The file dialog that is open (the program's own, on this desktop Qt's widgets).
QFileDialog* openFileDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

/// The button that accepts `dialog` (Save or Open).
QPushButton* acceptButton(const QFileDialog* dialog)
{
    const auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
    if (!box) {
        return nullptr;
    }
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

/// The row of the file `name` in the open file dialog's list, scrolled into view: its centre.
std::optional<QPoint> fileInDialog(const QString& name)
{
    QFileDialog* dialog = openFileDialog();
    if (!dialog) {
        return std::nullopt;
    }
    for (const QString& viewName : {QStringLiteral("listView"), QStringLiteral("treeView")}) {
        auto* view = dialog->findChild<QAbstractItemView*>(viewName);
        if (!view || !view->isVisible() || !view->model() || !bench::x::placedAsOnServer(view)) {
            continue;
        }
        QAbstractItemModel* model = view->model();
        const QModelIndexList found =
            model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        if (found.isEmpty()) {
            continue;
        }
        view->scrollTo(found.first());
        const QRect row = view->visualRect(found.first());
        if (row.isEmpty()) {
            continue;
        }
        return view->viewport()->mapToGlobal(row.center());
    }
    return std::nullopt;
}

const QString resultBoxName = QStringLiteral("preferencesResultMessageBox");
const QString exportedBoxName = QStringLiteral("exportedMessageBox");

// ---- The user, on a thread of their own ----------------------------------------------------

enum class Edit
{
    Rename,
    Move,
    Delete,
    Drop,
    Export,
    Import,
    Find,
    FindLongNames,
};

/// Each measured round's figures, by name and tree size.
struct Samples
{
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(const Figure& figure)
    {
        wall.push_back(figure.wallMs);
        cpu.push_back(figure.cpuMs);
    }
};

/// Moments on the main thread inside an export or import: the first show of a named widget,
/// and of the file dialog its hiding and its tear-down (which may come after the caller has
/// started its work). Lives on the main thread; read through onMain.
class Moments final : public QObject
{
public:
    /// The file dialog: closed when hidden; Qt's tear-down of it is part of the windows' share.
    struct Dialog
    {
        std::optional<Stamp> hidden;
        std::optional<Stamp> teardown;
        std::optional<Stamp> ended;

        bool seen() const { return hidden && teardown && ended; }
    };

    explicit Moments(bench::x::FrameWatch& watch)
        : m_watch(watch)
    {
        qApp->installEventFilter(this);
    }
    ~Moments() override { qApp->removeEventFilter(this); }

    void clear()
    {
        m_indicatorFrames = 0;
        m_shown.clear();
        m_ended.clear();
        m_dialog = {};
        m_watched = nullptr;
    }

    /// Keeps the moment `object` ends, under `name`.
    void watchEnd(QObject* object, const QString& name)
    {
        if (object) {
            connect(object, &QObject::destroyed, this,
                    [this, name] { m_ended.try_emplace(name, m_watch.now()); });
        }
    }

    void watchDialog(QObject* dialog)
    {
        m_watched = dialog;
        if (dialog) {
            connect(dialog, &QObject::destroyed, this, [this] {
                m_dialog.ended = m_watch.now();
                if (!m_dialog.teardown) {
                    m_dialog.teardown = m_dialog.ended;
                }
            });
        }
    }

    std::optional<Stamp> shown(const QString& name) const { return find(m_shown, name); }
    std::optional<Stamp> ended(const QString& name) const { return find(m_ended, name); }
    const Dialog& dialog() const { return m_dialog; }
    /// The frames the activity indicator painted since `clear`.
    int indicatorFrames() const { return m_indicatorFrames; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<ActivitySpinner*>(watched)) {
            ++m_indicatorFrames;
        }
        if (event->type() == QEvent::Show && watched->isWidgetType() && !watched->objectName().isEmpty()) {
            m_shown.try_emplace(watched->objectName(), m_watch.now());
        }
        if (watched == m_watched && m_watched) {
            if (event->type() == QEvent::Hide && !m_dialog.hidden) {
                m_dialog.hidden = m_watch.now();
            } else if (event->type() == QEvent::DeferredDelete && !m_dialog.teardown) {
                m_dialog.teardown = m_watch.now();
            }
        }
        return false;
    }

private:
    static std::optional<Stamp> find(const std::map<QString, Stamp>& moments, const QString& name)
    {
        const auto found = moments.find(name);
        return found == moments.end() ? std::nullopt : std::optional<Stamp>(found->second);
    }

    bench::x::FrameWatch& m_watch;
    std::map<QString, Stamp> m_shown;
    std::map<QString, Stamp> m_ended;
    QPointer<QObject> m_watched;
    Dialog m_dialog;
    int m_indicatorFrames = 0;
};

/// The share of the span from `dialog`'s closing to `to` that is not Qt's tear-down of it.
Figure afterClosing(const Moments::Dialog& dialog, const Stamp& to)
{
    const Figure whole = between(*dialog.hidden, to);
    const Figure teardown = between(*dialog.teardown, *dialog.ended);
    return {whole.wallMs - teardown.wallMs, whole.cpuMs - teardown.cpuMs};
}

/// The windows' share of a file dialog: from `start` to its closing, and its tear-down.
Figure closing(const Moments::Dialog& dialog, const Stamp& start)
{
    return between(start, *dialog.hidden) + between(*dialog.teardown, *dialog.ended);
}

class User
{
public:
    User(bench::x::FrameWatch& watch, bench::x::Input& input, Program& program)
        : m_watch(watch)
        , m_input(input)
        , m_steps(watch, input, stepTimeoutMs)
        , m_p(program)
    {
        m_doubleClickMs = m_watch.onMain([] { return QApplication::doubleClickInterval(); });
        m_moments = m_watch.onMain([&watch] { return new Moments(watch); });
    }

    ~User()
    {
        m_watch.onMain([this] { delete m_moments; });
    }

    bool broken() const { return m_broken; }
    void markBroken() { m_broken = true; }
    std::map<std::string, std::map<int, Samples>>& samples() { return m_samples; }

    void useTree(int links, bench::TreeShape shape, bool longNames = false)
    {
        if (m_watch.onMain(
                [this, links, shape, longNames] { return m_p.useTree(links, shape, longNames); })) {
            settle("the windows close", [this] { return !m_p.editor() && !m_p.preferences(); });
        }
        m_links = links;
        m_shapeSuffix = shapeSuffix(shape);
    }

    /// What the figures of a tree of `shape` add to their names.
    static std::string shapeSuffix(bench::TreeShape shape)
    {
        return shape == bench::TreeShape::BigFirstFolder ? ", big first folder" : "";
    }

    /// Before the rounds of `edit`: an import restores the tree as it is now, from a file
    /// written of it (export files carry no favicons: the links keep theirs).
    void begin(Edit edit)
    {
        if (edit == Edit::Import) {
            m_importFile = m_watch.onMain([this] { return m_p.writeExportFile(); });
            if (m_importFile.isEmpty()) {
                throw StepFailed("the file to import could not be written");
            }
        }
    }

    /// One edit; recorded under its name when `measured`. Its main figure.
    Figure run(Edit edit, bool measured)
    {
        ++m_round;
        m_measured = measured;
        Figure figure;
        const bool treeEdit =
            edit == Edit::Rename || edit == Edit::Move || edit == Edit::Delete || edit == Edit::Drop;
        switch (edit) {
        case Edit::Rename:
            figure = record("rename", rename());
            break;
        case Edit::Move:
            figure = record("move", move());
            break;
        case Edit::Delete:
            figure = record("delete", remove());
            break;
        case Edit::Drop:
            figure = record("drop", drop());
            break;
        case Edit::Export: {
            Figure closed;
            figure = record("export", exportFile(&closed, "export"));
            record("export, closed", closed);
            // Again with the desktop's animations off: the activity indicator stands still
            // while the file is written, and what is left grows with the links alone, not
            // with the time the write takes.
            m_watch.onMain([] { Motion::setReducedForTesting(true); });
            const auto animationsBack =
                qScopeGuard([this] { m_watch.onMain([] { Motion::setReducedForTesting(std::nullopt); }); });
            Figure stillClosed;
            exportFile(&stillClosed, stillExport);
            break;
        }
        case Edit::Import: {
            // The plain read and parse first, then the import: both meet the machine as it is.
            record("parse", {parseOnce(), 0});
            figure = record("import", importFile());
            break;
        }
        case Edit::Find:
            figure = find("find", QStringLiteral("link "));
            break;
        case Edit::FindLongNames:
            figure = find("find, long names", Program::longNamePrefix.toLower());
            break;
        }
        if (treeEdit) {
            const std::string name = editName(edit);
            record(name + ", menu after", m_menuAfter);
            record("menu, idle", m_menuAgain);
            record(name + ", then menu", figure + (m_menuAfter - m_menuAgain));
        }
        // What the edit left for later (the settings' write, workers) is done before the next.
        m_watch.onMain([] {
            Defaults::instance().flush();
            Dispatch::backgroundPool().waitForDone();
        });
        return figure;
    }

    /// Qt's relayout of every row of the editor's list, timed alone on the main thread: the
    /// share of a removal that any item view of Qt's does over all rows.
    void measureRelayout()
    {
        const std::vector<double> cpu = m_watch.onMain([this] {
            std::vector<double> times;
            if (QAbstractItemView* view = m_p.linksView()) {
                for (int i = 0; i < 20; ++i) {
                    const double start = bench::threadCpuMs();
                    view->doItemsLayout();
                    times.push_back(bench::threadCpuMs() - start);
                }
            }
            return times;
        });
        for (const double ms : cpu) {
            m_samples["relayout"][m_links].add({0, ms});
        }
    }

private:
    static std::string editName(Edit edit)
    {
        // In the order of `Edit`.
        static constexpr const char* names[] = {"rename", "move",   "delete", "drop",
                                                "export", "import", "find",   "find, long names"};
        return names[static_cast<size_t>(edit)];
    }

    /// The hot key's menu at the pointer, as its handler shows it, measured to its frame on
    /// the X server; then closed, and the links editor active again.
    Figure menuShow(const char* step)
    {
        const Figure figure = measure(
            step, [] { return onScreen(shownMenu()); },
            [this] { m_watch.onMain([this] { m_p.manager->showMenuAtMouseLocation(); }); });
        m_watch.onMain([] {
            if (QMenu* menu = shownMenu()) {
                menu->close();
            }
        });
        settle("the menu closes", [this] { return !shownMenu() && !m_p.manager->isShowingPopupMenu(); });
        return figure;
    }

    /// The menu right after an edit, before anything undoes it; then once more, with nothing
    /// changed since its last show: the show the first one is compared with, in the same state.
    void menuAfterEdit()
    {
        m_menuAfter = menuShow("the menu, after the edit");
        m_menuAgain = menuShow("the menu, again");
    }

    /// Keeps `figure` under `name` when the round is measured.
    Figure record(const std::string& name, const Figure& figure)
    {
        if (m_measured) {
            m_samples[name + m_shapeSuffix][m_links].add(figure);
        }
        return figure;
    }

    void settle(const char* step, std::function<bool()> done = {}) { m_steps.settle(step, std::move(done)); }

    /// The input `send` measured until `done` holds and its frame has reached the X server.
    Figure measure(const char* step, std::function<bool()> done, const std::function<void()>& send)
    {
        const Figure figure = m_steps.measure(step, std::move(done), send);
        m_lastStart = m_steps.lastStart();
        m_lastEnd = m_steps.lastEnd();
        return figure;
    }

    template <class Work> auto onMain(Work work) { return m_watch.onMain(std::move(work)); }

    /// Where `where` (on the main thread) says to point, once it says it.
    QPoint locate(const std::function<std::optional<QPoint>()>& where, const char* what)
    {
        settle(what, [where] { return where().has_value(); });
        const std::optional<QPoint> point = onMain(where);
        if (!point) {
            throw StepFailed(std::string(what) + ": not on screen");
        }
        return *point;
    }

    void key(xcb_keysym_t keysym, bool down) { m_steps.key(keysym, down); }

    /// `keysym` pressed and let go, the step settled with `done`.
    void tap(xcb_keysym_t keysym, const char* step, std::function<bool()> done = {})
    {
        m_steps.tap(keysym, step, std::move(done));
    }

    void pointTo(QPoint at)
    {
        m_input.moveTo(at);
        m_input.sync();
        settle("the pointer moves");
    }

    /// The button pressed where the pointer is, settled with `done`. A second press at the
    /// same place within the double-click time would be a double click: a person's next
    /// click there comes later.
    void press(QPoint at, const char* step, std::function<bool()> done = {})
    {
        using Clock = std::chrono::steady_clock;
        if (m_lastPress && (at - m_lastPress->first).manhattanLength() < 16) {
            const auto due = m_lastPress->second + std::chrono::milliseconds(m_doubleClickMs + 50);
            std::this_thread::sleep_until(due);
        }
        m_input.button(true);
        m_input.sync();
        m_lastPress = std::pair{at, Clock::now()};
        settle(step, std::move(done));
    }

    void click(QPoint at, const char* step, std::function<bool()> done = {})
    {
        pointTo(at);
        press(at, "the button goes down");
        m_input.button(false);
        m_input.sync();
        settle(step, std::move(done));
    }

    /// A press on `button` (the pointer brought there), then its release measured until `done`.
    Figure clickMeasured(const char* step, const std::function<QWidget*()>& button,
                         std::function<bool()> done)
    {
        const QPoint at = locate([button] { return centreOf(button()); }, step);
        pointTo(at);
        press(at, "the button goes down", [button] {
            auto* down = qobject_cast<QAbstractButton*>(button());
            return down && down->isDown();
        });
        return measure(step, std::move(done), [this] { m_input.button(false); });
    }

    /// The links editor on screen; the active window unless only `shown` is asked.
    void openEditor(bool active = true)
    {
        const auto shown = [this, active] {
            return onScreen(m_p.editor()) && (!active || QApplication::activeWindow() == m_p.editor());
        };
        if (onMain(shown)) {
            return;
        }
        onMain([this] { m_p.manager->openSettings(); });
        settle("the links editor shows", shown);
    }

    void openPreferences()
    {
        // The links editor stays open behind: its listeners do their share of an import.
        openEditor(false);
        const auto shown = [this] {
            return onScreen(m_p.preferences()) && QApplication::activeWindow() == m_p.preferences() &&
                   shownChild(m_p.preferences(), QStringLiteral("exportFilePushButton"));
        };
        if (onMain(shown)) {
            return;
        }
        onMain([this] { m_p.manager->openAppSettings(); });
        settle("the preferences show", [this] {
            return onScreen(m_p.preferences()) && QApplication::activeWindow() == m_p.preferences();
        });
        const QPoint tab = locate(
            [this]() -> std::optional<QPoint> {
                auto* bar = m_p.preferences()->findChild<QTabBar*>(QStringLiteral("settingsTabBar"));
                for (int i = 0; bar && i < bar->count() && bench::x::placedAsOnServer(bar); ++i) {
                    if (bar->tabData(i).toInt() == PreferencesController::syncTab) {
                        return bar->mapToGlobal(bar->tabRect(i).center());
                    }
                }
                return std::nullopt;
            },
            "the Sync tab");
        click(tab, "the Sync tab shows", shown);
    }

    /// A click on the row of `id` (always when `always`, else unless it is selected).
    void selectLink(const QUuid& id, bool always = false)
    {
        openEditor();
        if (!always && onMain([this, id] { return m_p.selectedId() == id; })) {
            return;
        }
        const QPoint at = locate([this, id] { return rowPoint(m_p, id); }, "the link's row");
        click(at, "a click selects the link", [this, id] {
            return m_p.selectedId() == id && shownChild(m_p.editor(), QStringLiteral("nameEditButton"));
        });
    }

    // ---- The edits ----------------------------------------------------------------------

    Figure rename()
    {
        const QUuid id = onMain([this] { return memberId(m_p, 1); });
        selectLink(id);
        const auto field = [this] {
            return shownChild<QLineEdit>(m_p.editor(), QStringLiteral("nameLineEdit"));
        };
        const QPoint button =
            locate([this] { return centreOf(shownChild(m_p.editor(), QStringLiteral("nameEditButton"))); },
                   "the name");
        click(button, "the name popover opens", [field] { return onScreen(field()) && field()->hasFocus(); });
        key(bench::x::keys::control, true);
        key('a', true);
        key('a', false);
        key(bench::x::keys::control, false);
        m_input.sync();
        settle("the name is selected",
               [field] { return field() && field()->selectedText() == field()->text(); });
        const QString name = QStringLiteral("renamed %1").arg(m_round);
        if (!m_input.type(name)) {
            throw StepFailed("the new name cannot be typed");
        }
        m_input.sync();
        settle("the new name is typed", [field, name] { return field() && field()->text() == name; });

        const QPointer<QWidget> popover = onMain(
            [this] { return QPointer<QWidget>(shownChild(m_p.editor(), QStringLiteral("namePopover"))); });
        const Figure figure = measure(
            "rename",
            [this, id, name, popover] {
                const LinkItem* link = m_p.store->link(id);
                return link && link->name == name && gone(popover);
            },
            [this] { key(bench::x::keys::returnKey, true); });
        key(bench::x::keys::returnKey, false);
        m_input.sync();
        settle("Return is let go");
        menuAfterEdit();
        return figure;
    }

    Figure move()
    {
        // The second link goes down one place, and on the next round up again.
        const bool down = onMain([this] { return m_p.selectedId() != memberId(m_p, 2); });
        const QUuid id = onMain([this, down] { return memberId(m_p, down ? 1 : 2); });
        selectLink(id);
        key(bench::x::keys::alt, true);
        m_input.sync();
        settle("Alt is held");
        const Figure figure = measure(
            "move", [this, id, down] { return memberId(m_p, down ? 2 : 1) == id; },
            [this, down] { key(down ? bench::x::keys::down : bench::x::keys::up, true); });
        key(down ? bench::x::keys::down : bench::x::keys::up, false);
        key(bench::x::keys::alt, false);
        m_input.sync();
        settle("the keys are let go");
        menuAfterEdit();
        return figure;
    }

    Figure remove()
    {
        const auto [groupId, doomed] = onMain([this] {
            const LinkItem& group = firstLeafGroup(*m_p.store);
            return std::pair{group.id, group.children->at(3)};
        });
        // The click gives the list the keyboard, for its Delete key.
        selectLink(doomed.id, true);
        const QString boxName = QStringLiteral("deleteConfirmationMessageBox");
        tap(bench::x::keys::deleteKey, "the confirmation shows",
            [boxName] { return onScreen(modalNamed(boxName)); });
        const QPointer<QWidget> box = onMain([boxName] { return QPointer<QWidget>(modalNamed(boxName)); });
        const Figure figure = clickMeasured(
            "delete",
            [box] {
                return box ? box->findChild<QPushButton*>(QStringLiteral("deleteConfirmPushButton"))
                           : nullptr;
            },
            [this, id = doomed.id, box] { return !m_p.store->link(id) && gone(box); });
        menuAfterEdit();
        // The link comes back at its place for the next round.
        onMain([this, groupId = groupId, doomed = doomed] {
            m_p.store->insertLinkAtDestination(doomed, groupId, 3);
            m_p.store->saveLinks(false);
        });
        settle("the link is back", [this, id = doomed.id] { return memberId(m_p, 3) == id; });
        return figure;
    }

    Figure drop()
    {
        openEditor();
        const QUuid dragged = onMain([this] { return memberId(m_p, 0); });
        const QUuid target = onMain([this] { return memberId(m_p, 2); });
        const QPoint from = locate([this, dragged] { return rowPoint(m_p, dragged); }, "the dragged row");
        // The upper half of a link's row: before it.
        const QPoint to = locate([this, target] { return rowPoint(m_p, target, 0.25); }, "the target row");
        const auto dragging = [this] { return m_p.linksView() && m_p.linksView()->findChild<QDrag*>(); };
        settle("no drag is left", [dragging] { return !dragging(); });
        pointTo(from);
        press(from, "the row is pressed", [this, dragged] { return m_p.selectedId() == dragged; });
        // Past the drag distance as a hand goes, a few pixels a step: Qt's drag loop starts.
        for (int dy = 4; dy <= 20; dy += 4) {
            m_input.moveTo(from + QPoint(0, dy));
            m_input.sync();
        }
        settle("the drag starts", dragging);
        const QPoint start = from + QPoint(0, 20);
        constexpr int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            m_input.moveTo(start + (to - start) * i / steps);
            m_input.sync();
        }
        settle("the pointer is over the landing place", dragging);
        const Figure figure = measure(
            "drop", [this, dragged] { return memberId(m_p, 1) == dragged; },
            [this] { m_input.button(false); });
        menuAfterEdit();
        return figure;
    }

    /// The rows of the links editor's list as its model shows them (the store's tree in
    /// pre-order): each link's id and name.
    using FindRows = std::vector<std::pair<QUuid, QString>>;
    FindRows findRows()
    {
        return onMain([this] {
            FindRows rows;
            const auto walk = [&rows](const std::vector<LinkItem>& items, const auto& self) -> void {
                for (const LinkItem& item : items) {
                    rows.emplace_back(item.id, item.name);
                    if (item.children) {
                        self(item.children->items(), self);
                    }
                }
            };
            walk(m_p.store->links(), walk);
            return rows;
        });
    }

    /// The link type-to-find should select for `typed` from the selected one, found by a plain
    /// pass over `rows`: the first whose name begins with it, case aside, from the selected
    /// row (after it when the search is new) round the end; none when no name does.
    QUuid expectedFind(const FindRows& rows, const QString& typed, bool fresh)
    {
        const QUuid selected = onMain([this] { return m_p.selectedId(); });
        const auto current =
            std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == selected; });
        const size_t count = rows.size();
        size_t start = current == rows.end() ? 0 : size_t(current - rows.begin()) + (fresh ? 1 : 0);
        for (size_t i = 0; i < count; ++i) {
            const auto& row = rows[(start + i) % count];
            if (row.second.startsWith(typed, Qt::CaseInsensitive)) {
                return row.first;
            }
        }
        return selected;
    }

    /// `text` typed into the list key by key, the first key starting a new search; each key
    /// that moves the selection measured to its frame, the first under `first` and the others
    /// under `then` (none: not recorded). Each key must select the row a plain pass over
    /// `rows` finds. The slowest.
    Figure typeSearch(const QString& text, const FindRows& rows, const std::string& first,
                      const std::string& then)
    {
        Figure slowest;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QString key(text.at(i));
            const QUuid expected = expectedFind(rows, text.left(i + 1), i == 0);
            const auto typeKey = [this, key] {
                if (!m_input.type(key)) {
                    throw StepFailed("a key of the search cannot be typed");
                }
            };
            // A key that leaves the selection where it is moves nothing, and no frame follows it.
            if (onMain([this, expected] { return m_p.selectedId() == expected; })) {
                typeKey();
                m_input.sync();
                settle("a key of the search");
                continue;
            }
            const Figure figure = measure(
                "a key of the search", [this, expected] { return m_p.selectedId() == expected; }, typeKey);
            const std::string& name = i == 0 ? first : then;
            if (!name.empty()) {
                record(name, figure);
            }
            if (figure.wallMs > slowest.wallMs) {
                slowest = figure;
            }
        }
        return slowest;
    }

    /// Type-to-find, recorded under `name` with ", <figure>": the links editor opened anew
    /// and its first link clicked, then the last link's name ("link 49999", a space in it, or
    /// `prefix` and its number) typed key by key: the first key ("first key after start")
    /// and each later key that moves the selection ("a key"; the one that goes from
    /// "... 4999" to "... 49999" passes most of the list). Then a link renamed, and a new
    /// search's first key ("first key after a rename"); a link moved down one place, and a
    /// new search's first key ("first key after a move"). Every key is checked against a
    /// plain pass over the rows. The slowest key.
    Figure find(const std::string& name, const QString& prefix)
    {
        const int interval = onMain([] { return QApplication::keyboardInputInterval(); });
        // What a user waits between keys that make a new search.
        const auto newSearch = [interval] {
            std::this_thread::sleep_for(std::chrono::milliseconds(interval + 100));
        };
        onMain([this] { m_p.closeWindows(); });
        settle("the links editor closes", [this] { return !m_p.editor(); });
        selectLink(onMain([this] { return memberId(m_p, 0); }), true);
        newSearch();
        const QString last = prefix + QString::number(m_links - 1);
        Figure slowest = typeSearch(last, findRows(), name + ", first key after start", name + ", a key");
        if (onMain([this] { return m_p.selectedId(); }) != findRows().back().first) {
            throw StepFailed("the search did not find the last link");
        }
        const auto firstKeyAfter = [&](const char* edit, const std::function<void()>& change,
                                       const std::function<bool()>& shown) {
            onMain(change);
            settle("the edit is shown", shown);
            newSearch();
            const Figure figure =
                typeSearch(prefix.left(1), findRows(), name + ", first key after " + edit, {});
            slowest = figure.wallMs > slowest.wallMs ? figure : slowest;
        };
        // Back at the top (the search's key then goes to a row in sight: the figure is the
        // key's, not that of a page drawn anew), a link renamed (its name keeps its first
        // letter) ...
        selectLink(onMain([this] { return memberId(m_p, 0); }), true);
        const QUuid renamed = onMain([this] { return memberId(m_p, 1); });
        const QString newName = prefix + QStringLiteral("1 renamed %1").arg(m_round);
        firstKeyAfter(
            "a rename",
            [this, renamed, newName] {
                LinkItem link = *m_p.store->link(renamed);
                link.name = newName;
                m_p.store->updateLink(link);
            },
            [this, renamed, newName] { return m_p.store->link(renamed)->name == newName; });
        // ... and one moved down past the next (the next round moves that one back).
        const QUuid moved = onMain([this] { return memberId(m_p, 1); });
        firstKeyAfter(
            "a move", [this, moved] { m_p.store->moveLink(moved, firstLeafGroup(*m_p.store).id, 3); },
            [this, moved] { return memberId(m_p, 2) == moved; });
        newSearch();
        return slowest;
    }

    /// What follows a result message: its OK.
    Figure closeResult(const char* step, const QString& name = resultBoxName)
    {
        const QPointer<QMessageBox> box =
            onMain([name] { return QPointer<QMessageBox>(modalNamed<QMessageBox>(name)); });
        if (onMain([box] { return !box || box->icon() == QMessageBox::Warning; })) {
            throw StepFailed(std::string(step) + ": the program reported a failure");
        }
        return clickMeasured(
            step, [box] { return box ? box->button(QMessageBox::Ok) : nullptr; },
            [box] { return gone(QPointer<QWidget>(box.data())); });
    }

    /// The preferences' button named `name` clicked: its file dialog shows.
    void openFileDialogWith(const QString& name)
    {
        const QPoint button =
            locate([this, name] { return centreOf(shownChild(m_p.preferences(), name)); }, "the button");
        click(button, "the file dialog shows",
              [] { return onScreen(openFileDialog()) && acceptButton(openFileDialog()); });
    }

    /// An export through the Sync tab's button; its figures go under `name` (the whole), and
    /// `name` with ", own work", ", windows" and ", closed".
    Figure exportFile(Figure* closed, const std::string& name)
    {
        openPreferences();
        // A new file each round: a person exporting again names a file that is not there.
        onMain([] {
            const QDir home = QDir::home();
            for (const QString& name :
                 home.entryList({QStringLiteral("marbletray-*.mtexport")}, QDir::Files)) {
                QFile::remove(home.filePath(name));
            }
        });
        openFileDialogWith(QStringLiteral("exportFilePushButton"));
        settle("the file is named", [] { return acceptButton(openFileDialog())->isEnabled(); });
        watchDialog();
        const Figure figure = clickMeasured(
            "export", [] { return acceptButton(openFileDialog()); },
            [] { return onScreen(modalNamed(exportedBoxName)); });
        const auto [dialog, boxShown, frames] = onMain([this] {
            return std::tuple(m_moments->dialog(), m_moments->shown(exportedBoxName),
                              m_moments->indicatorFrames());
        });
        if (!dialog.seen() || !boxShown) {
            throw StepFailed("export: the dialog's end or the confirmation's show was not seen");
        }
        record(name + ", own work", afterClosing(dialog, *boxShown));
        record(name + ", indicator frames", {0, double(frames)});
        record(name + ", windows", closing(dialog, m_lastStart) + between(*boxShown, m_lastEnd));
        *closed = closeResult((name + ", closed").c_str(), exportedBoxName);
        return figure;
    }

    Figure importFile()
    {
        openPreferences();
        const QString path = m_importFile;
        // The backups earlier rounds' replacements kept.
        onMain([] {
            const QDir backups(LinkStore::backupFolder());
            for (const QString& name : backups.entryList(QDir::Files)) {
                QFile::remove(backups.filePath(name));
            }
        });
        openFileDialogWith(QStringLiteral("importFilePushButton"));
        // A click on the file in the dialog's list, once the dialog has read its folder.
        const QString name = QFileInfo(path).fileName();
        const QPoint file = locate([name] { return fileInDialog(name); }, "the dialog lists the file");
        click(file, "the file is chosen", [] { return acceptButton(openFileDialog())->isEnabled(); });
        const QString questionName = QStringLiteral("importModeMessageBox");
        watchDialog();
        const Figure asked = clickMeasured(
            "import, to the question", [] { return acceptButton(openFileDialog()); },
            [questionName] { return onScreen(modalNamed(questionName)); });
        const auto [dialog, questionShown] = onMain(
            [this, questionName] { return std::pair(m_moments->dialog(), m_moments->shown(questionName)); });
        if (!dialog.seen() || !questionShown) {
            throw StepFailed("import: the dialog's end or the question's show was not seen");
        }
        const Stamp askedStart = m_lastStart;
        const Stamp askedEnd = m_lastEnd;
        std::this_thread::sleep_for(answerPause);
        onMain([this, questionName] {
            m_moments->clear();
            m_moments->watchEnd(modalNamed(questionName), questionName);
        });
        const Figure answered = clickMeasured(
            "import, to the result",
            [questionName] {
                QWidget* box = modalNamed(questionName);
                return box ? box->findChild<QPushButton*>(QStringLiteral("replacePushButton")) : nullptr;
            },
            [] { return onScreen(modalNamed(resultBoxName)); });
        const Stamp answeredStart = m_lastStart;
        const Stamp answeredEnd = m_lastEnd;
        const auto [questionEnd, resultShown] = onMain([this, questionName] {
            return std::pair(m_moments->ended(questionName), m_moments->shown(resultBoxName));
        });
        if (!questionEnd || !resultShown) {
            throw StepFailed("import: the question's end or the result's show was not seen");
        }
        closeResult("import, closed");
        record("import, to the question", asked);
        record("import, to the result", answered);
        record("import, own work, to the question", afterClosing(dialog, *questionShown));
        record("import, own work, to the result", between(*questionEnd, *resultShown));
        record("import, own work",
               afterClosing(dialog, *questionShown) + between(*questionEnd, *resultShown));
        record("import, windows", closing(dialog, askedStart) + between(*questionShown, askedEnd) +
                                      between(answeredStart, *questionEnd) +
                                      between(*resultShown, answeredEnd));
        return asked + answered;
    }

    /// From now on, the moments of the open file dialog's end and of the boxes' shows.
    void watchDialog()
    {
        onMain([this] {
            m_moments->clear();
            m_moments->watchDialog(openFileDialog());
        });
    }

    /// The import's file read and parsed with our reader on this thread: its wall time in ms.
    double parseOnce()
    {
        const QString path = m_importFile;
        const auto start = std::chrono::steady_clock::now();
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        nlohmann::ordered_json document;
        QString error;
        if (!JsonReader::read(bytes, document, error, JsonReader::unlimitedDepth, JsonReader::oneThread)) {
            throw StepFailed("the export file does not parse");
        }
        benchmark::DoNotOptimize(document.size());
        document = nlohmann::ordered_json();
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                           start)
                          .count()) /
               1e6;
    }

    bench::x::FrameWatch& m_watch;
    bench::x::Input& m_input;
    bench::x::Steps m_steps;
    Program& m_p;
    int m_doubleClickMs = 400;
    int m_links = 0;
    int m_round = 0;
    bool m_measured = false;
    QString m_importFile;
    Moments* m_moments = nullptr;
    Stamp m_lastStart;
    Stamp m_lastEnd;
    Figure m_menuAfter;
    Figure m_menuAgain;
    bool m_broken = false;
    std::optional<std::pair<QPoint, std::chrono::steady_clock::time_point>> m_lastPress;
    std::map<std::string, std::map<int, Samples>> m_samples;
    std::string m_shapeSuffix;
};

User* g_user = nullptr;

// state.range(0): links. One edit first, unmeasured: what a window does once per opening.
void runEdit(benchmark::State& state, Edit edit, bench::TreeShape shape)
{
    User* user = g_user;
    if (!user || user->broken()) {
        state.SkipWithError("the user's session failed earlier");
        return;
    }
    const int links = int(state.range(0));
    try {
        user->useTree(links, shape, edit == Edit::FindLongNames);
        user->begin(edit);
        user->run(edit, false);
        std::vector<double> cpu;
        for (auto _ : state) {
            const Figure figure = user->run(edit, true);
            state.SetIterationTime(figure.wallMs / 1e3);
            cpu.push_back(figure.cpuMs);
        }
        state.counters["main_cpu_ms"] = bench::median(cpu);
        if (edit == Edit::Delete) {
            user->measureRelayout();
        }
    } catch (const StepFailed& failed) {
        user->markBroken();
        std::fprintf(stderr, "x_edit_bench: %s\n", failed.what());

        state.SkipWithError(failed.what());
    }
}

struct Registered
{
    const char* name;
    Edit edit;
    int rounds;
};

constexpr Registered edits[] = {
    {"BM_Rename", Edit::Rename, 30}, {"BM_KeyboardMove", Edit::Move, 50},
    {"BM_Delete", Edit::Delete, 30}, {"BM_Drop", Edit::Drop, 30},
    {"BM_Export", Edit::Export, 12}, {"BM_Import", Edit::Import, 12},
    {"BM_Find", Edit::Find, 10},     {"BM_FindLongNames", Edit::FindLongNames, 10},
};

// A warm-up round on 1,000 links first, so that what the process meets once (fonts, styles,
// icon and glyph caches, the file dialog, the allocator's first pages) falls on neither
// measured size. Then each edit at 10,000 links right before the same edit at 50,000: the two
// compared figures are taken one after the other, not minutes apart. The export and the import
// also run on the same links with one big folder first.
void registerAll()
{
    for (const Registered& e : edits) {
        benchmark::RegisterBenchmark(e.name, runEdit, e.edit, bench::TreeShape::Groups)
            ->ArgName("links")
            ->Arg(warmUpLinks)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    for (const Registered& e : edits) {
        for (const int links : {10'000, 50'000}) {
            benchmark::RegisterBenchmark(e.name, runEdit, e.edit, bench::TreeShape::Groups)
                ->ArgName("links")
                ->Arg(links)
                ->Iterations(e.rounds)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
    for (const Registered& e : edits) {
        if (e.edit != Edit::Export && e.edit != Edit::Import) {
            continue;
        }
        for (const int links : {10'000, 50'000}) {
            benchmark::RegisterBenchmark((std::string(e.name) + "BigFirstFolder").c_str(), runEdit, e.edit,
                                         bench::TreeShape::BigFirstFolder)
                ->ArgName("links")
                ->Arg(links)
                ->Iterations(e.rounds)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
}

class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (!g_user) {
            return;
        }
        auto& all = g_user->samples();
        std::printf(
            "\nGoals at 10,000 links: main thread's processor time <= %.1f ms, wall time <= %.1f ms (one "
            "60 Hz frame), from the input event to the frame on the X server; at 50,000 links <= %.2fx "
            "the 10,000 figure. Each figure: the median of its rounds, 90th percentile in brackets\n",
            cpuGoalMs, frameMs, growthGoal);
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        // One line a figure: 10k against the goals, 50k against the 10k figure.
        const auto printRow = [&](const std::string& name, int width) {
            const auto found = all.find(name);
            if (found == all.end() || !found->second.contains(10'000)) {
                return;
            }
            const Samples& small = found->second.at(10'000);
            const double cpu = bench::median(small.cpu);
            const double wall = bench::median(small.wall);
            std::printf("  %-*s 10k cpu %7.2f [%7.2f] %-6s wall %7.2f [%7.2f] %-6s", width, name.c_str(), cpu,
                        bench::percentile(small.cpu, 0.9), verdict(cpu <= cpuGoalMs), wall,
                        bench::percentile(small.wall, 0.9), verdict(wall <= frameMs));
            if (found->second.contains(50'000)) {
                const Samples& large = found->second.at(50'000);
                const double cpuRatio = cpu > 0 ? bench::median(large.cpu) / cpu : 0;
                const double wallRatio = wall > 0 ? bench::median(large.wall) / wall : 0;
                std::printf("  50k cpu %7.2f [%7.2f] = %.2fx %-6s wall %7.2f [%7.2f] = %.2fx %s",
                            bench::median(large.cpu), bench::percentile(large.cpu, 0.9), cpuRatio,
                            verdict(cpuRatio <= growthGoal), bench::median(large.wall),
                            bench::percentile(large.wall, 0.9), wallRatio, verdict(wallRatio <= growthGoal));
            }
            std::printf("\n");
        };
        for (const char* name : {"rename", "move", "delete", "drop", "export", "export, closed", "import"}) {
            printRow(name, 15);
        }
        for (const char* name : {"export", "export, closed", "import"}) {
            printRow(name + User::shapeSuffix(bench::TreeShape::BigFirstFolder), 33);
        }
        std::printf(
            "An edit and the next menu show (the hot key's menu right after the edit: the edit plus the "
            "show's extra over the next show of the same menu), goals as above:\n");
        for (const char* edit : {"rename", "move", "delete", "drop"}) {
            printRow(std::string(edit) + ", then menu", 22);
        }
        printFind(all);
        if (all.contains("menu, idle")) {
            std::printf("  the idle menu show itself:");
            for (const int links : {10'000, 50'000}) {
                if (all["menu, idle"].contains(links)) {
                    std::printf(" %dk cpu %.2f wall %.2f", links / 1000,
                                bench::median(all["menu, idle"][links].cpu),
                                bench::median(all["menu, idle"][links].wall));
                }
            }
            std::printf("\n");
        }
        if (all.contains("relayout") && all.contains("delete")) {
            std::printf(
                "  Qt's relayout of every row of the list after a removal, timed alone (main thread's "
                "processor):");
            for (const int links : {10'000, 50'000}) {
                if (all["relayout"].contains(links)) {
                    std::printf(" %dk %.2f ms", links / 1000, bench::median(all["relayout"][links].cpu));
                }
            }
            std::printf("\n");
        }
        if (all.contains("import") && all.contains("parse")) {
            std::printf(
                "Goal: an import (Open to the question, plus Replace All to the result) <= %.1fx a plain "
                "read and parse of the same file with our JSON reader on one thread, the two timed in "
                "turn in every round:\n",
                importGoal);
            for (const bench::TreeShape shape :
                 {bench::TreeShape::Groups, bench::TreeShape::BigFirstFolder}) {
                const std::string suffix = User::shapeSuffix(shape);
                const std::string importName = "import" + suffix;
                const std::string parseName = "parse" + suffix;
                for (const int links : {10'000, 50'000}) {
                    if (!all[importName].contains(links) || !all[parseName].contains(links)) {
                        continue;
                    }
                    const double import = bench::median(all[importName][links].wall);
                    const double parse = bench::median(all[parseName][links].wall);
                    const double ratio = parse > 0 ? import / parse : 0;
                    std::printf("  %2dk%s import %8.2f ms, parse %8.2f ms = %.2fx  %s", links / 1000,
                                suffix.c_str(), import, parse, ratio, verdict(ratio <= importGoal));
                    for (const char* part : {"import, to the question", "import, to the result"}) {
                        const std::string name = part + suffix;
                        if (all.contains(name) && all[name].contains(links)) {
                            std::printf("  (%s %.2f ms, main thread %.2f)", part + 8,
                                        bench::median(all[name][links].wall),
                                        bench::median(all[name][links].cpu));
                        }
                    }
                    std::printf("\n");
                }
            }
        }
        printSplit(all);
    }

private:
    using All = std::map<std::string, std::map<int, Samples>>;

    // Type-to-find: each key against one frame at 50,000 links, the first key after the
    // editor's start and after an edit included, on short names and on long ones that share
    // their first letters.
    static void printFind(All& all)
    {
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        bool header = false;
        for (const auto& [series, label] :
             {std::pair{"find", "names \"Link <n>\""},
              std::pair{"find, long names", "names \"Project notes page <n>\" (19 letters shared)"}}) {
            for (const char* figure :
                 {"first key after start", "a key", "first key after a rename", "first key after a move"}) {
                const std::string name = std::string(series) + ", " + figure;
                if (!all.contains(name)) {
                    continue;
                }
                if (!header) {
                    std::printf(
                        "Type-to-find, each key that moves the selection, from the key to its frame (goal: "
                        "every key within a frame, 90th percentile <= %.1f ms wall, at 50,000 links):\n",
                        frameMs);
                    header = true;
                }
                std::printf("  %s, %s:\n", label, figure);
                for (const int links : {10'000, 50'000}) {
                    if (!all[name].contains(links)) {
                        continue;
                    }
                    const Samples& keys = all[name][links];
                    const double p90 = bench::percentile(keys.wall, 0.9);
                    std::printf(
                        "    %2dk wall median %6.2f, 90th %6.2f, slowest %6.2f ms (%zu keys); main thread "
                        "median %6.2f, slowest %6.2f ms  %s\n",
                        links / 1000, bench::median(keys.wall), p90,
                        *std::max_element(keys.wall.begin(), keys.wall.end()), keys.wall.size(),
                        bench::median(keys.cpu), *std::max_element(keys.cpu.begin(), keys.cpu.end()),
                        links == 50'000 ? verdict(p90 <= frameMs) : "");
                }
            }
        }
    }

    // Most of an export or import as the user meets it is Qt's file dialog closing and a
    // message box appearing through the window manager, whatever the tree: the program's own
    // share is held to the goals, the windows' printed beside it.
    static void printSplit(All& all)
    {
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        const auto has = [&all](const char* name, int links) {
            return all.contains(name) && all[name].contains(links);
        };
        std::printf("The program's own share (from the file dialog's end to its box's show, for an import "
                    "also from the "
                    "question's end to the result's show; encoding, reading and the write synced to disk run "
                    "on workers "
                    "meanwhile) and the windows' (the file dialog closing, each box appearing):\n");
        for (const char* edit : {"export", "import"}) {
            const std::string own = std::string(edit) + ", own work";
            const std::string windows = std::string(edit) + ", windows";
            if (!has(own.c_str(), 10'000)) {
                continue;
            }
            const Samples& small = all[own][10'000];
            const double cpu = bench::median(small.cpu);
            const double wall = bench::median(small.wall);
            const bool exporting = std::string(edit) == "export";
            std::printf("  %s own work  10k cpu %7.2f %-6s wall %7.2f", edit, cpu, verdict(cpu <= cpuGoalMs),
                        wall);
            if (has(own.c_str(), 50'000)) {
                const double cpuRatio = cpu > 0 ? bench::median(all[own][50'000].cpu) / cpu : 0;
                std::printf("  50k cpu %7.2f = %.2fx %-6s wall %7.2f", bench::median(all[own][50'000].cpu),
                            cpuRatio, verdict(cpuRatio <= growthGoal), bench::median(all[own][50'000].wall));
            }
            std::printf("%s\n", exporting ? "  (wall: the write, synced to disk)" : "");
            const std::string still = stillExport + ", own work";
            if (exporting && has(still.c_str(), 10'000)) {
                // The indicator's frames while the file is written grow with the write's time,
                // not with the links: with animations off only the export's own work is left.
                const double stillCpu = bench::median(all[still][10'000].cpu);
                std::printf(
                    "  export own work, animations off (the activity indicator still)  10k cpu %7.2f %-6s",
                    stillCpu, verdict(stillCpu <= cpuGoalMs));
                if (has(still.c_str(), 50'000)) {
                    const double ratio = stillCpu > 0 ? bench::median(all[still][50'000].cpu) / stillCpu : 0;
                    std::printf("  50k cpu %7.2f = %.2fx %-6s", bench::median(all[still][50'000].cpu), ratio,
                                verdict(ratio <= growthGoal));
                }
                std::printf("\n");
                // The indicator's frames say how much of the difference is its turning.
                const std::string frames = std::string(edit) + ", indicator frames";
                const std::string stillFrames = stillExport + ", indicator frames";
                for (const auto& [label, series] :
                     {std::pair{"turning", &frames}, std::pair{"still", &stillFrames}}) {
                    if (has(series->c_str(), 10'000) && has(series->c_str(), 50'000)) {
                        std::printf("  frames the indicator painted, %s (median): 10k %.0f, 50k %.0f\n",
                                    label, bench::median(all[*series][10'000].cpu),
                                    bench::median(all[*series][50'000].cpu));
                    }
                }
            }
            if (!exporting) {
                for (const int links : {10'000, 50'000}) {
                    if (has(own.c_str(), links) && has("parse", links)) {
                        const double work = bench::median(all[own][links].wall);
                        const double parse = bench::median(all["parse"][links].wall);
                        const double ratio = parse > 0 ? work / parse : 0;
                        std::printf("    %2dk own work %8.2f ms, parse %8.2f ms = %.2fx (goal <= %.1fx) %-6s",
                                    links / 1000, work, parse, ratio, importGoal,
                                    verdict(ratio <= importGoal));
                        for (const char* part : {"to the question", "to the result"}) {
                            const std::string name = own + ", " + part;
                            if (has(name.c_str(), links)) {
                                std::printf("  (%s %.2f ms, main thread %.2f)", part,
                                            bench::median(all[name][links].wall),
                                            bench::median(all[name][links].cpu));
                            }
                        }
                        std::printf("\n");
                    }
                }
            }
            std::printf("  %s windows   ", edit);
            for (const int links : {10'000, 50'000}) {
                if (has(windows.c_str(), links)) {
                    std::printf("  %2dk cpu %7.2f wall %7.2f", links / 1000,
                                bench::median(all[windows][links].cpu),
                                bench::median(all[windows][links].wall));
                }
            }
            std::printf("\n");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // HOME and the XDG folders, for this process and the X session's programs alike.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "x_edit_bench: no temporary folder\n");
        return 1;
    }
    bench::x::useTestDesktop(dir);

    bench::x::Session session;
    if (!bench::x::enterSession(session, "x_edit_bench")) {
        return 1;
    }

    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        Strings::install(app, QLocale(QLocale::English));
        benchmark::Initialize(&argc, argv);
        bench::x::FrameWatch watch;
        if (!watch.usable()) {
            std::fprintf(stderr, "x_edit_bench: the application is not on X11\n");
            return 1;
        }
        auto program = std::make_unique<Program>();
        registerAll();
        std::thread player([&watch, &program, &session, &status] {
            bench::x::Input input;
            QString failure;
            if (input.open(session.display(), &failure)) {
                User user(watch, input, *program);
                g_user = &user;
                SummaryReporter reporter;
                benchmark::RunSpecifiedBenchmarks(&reporter);
                g_user = nullptr;
            } else {
                std::fprintf(stderr, "x_edit_bench: %s\n", qPrintable(failure));
                status = 1;
            }
            watch.onMain([] { QCoreApplication::exit(0); });
        });
        const int loop = QApplication::exec();
        player.join();
        status = status != 0 ? status : loop;
        // The windows and the store go while the application exists.
        program.reset();
        benchmark::Shutdown();
    }
    session.stop();
    return status;
}
