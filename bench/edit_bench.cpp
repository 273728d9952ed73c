// What an edit in the links editor costs the user, on the store benchmark's tree of 10,000
// and of 50,000 links (favicons on the web links), in the settings window made by the
// menu-bar controller: from the input event to the window's next frame painted, on the main
// thread (the store's save is handed to the settings writer, whose work is not the main
// thread's). Each edit is measured as the first edit after the window opened and as a later
// one:
//   rename   Return in the inspector's name field: the popover closes, the store and the
//            tree take the name, the inspector is drawn again;
//   move     Alt+Down on the selected link (and Alt+Up on the next round, so it stays put);
//   drop     a running drag of the tree dropped before the row after next;
//   note     the note editor's save of one typed letter;
//   delete   the confirmation's Delete button (the link comes back between rounds).
// Goals: every edit at most 8 ms at 10,000 links (half a 60 Hz frame, so the paint fits the
// same frame); the figure at 50,000 links at most 1.25 times that at 10,000. Each figure is
// the median of the edits measured, with the 90th percentile beside it. A round on
// 1,000 links warms the process up first and is not compared. Qt's own relayout of every
// row, which its tree view does after any removal, is timed alone and printed beside the
// delete. Everything lives in a temporary folder.

#include "app/MenuBarManager.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/ExistenceChecker.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/links/LinkInspectorView.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"
#include "views/NameEditButton.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "Samples.h"
#include "StoreBenchTree.h"
#include "WidgetBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <memory>

using namespace marbletray;

namespace {

using bench::NullWorkspace;
using bench::SilentChecker;

constexpr QSize windowSize(800, 600);
constexpr double editGoalMs = 8.0;
constexpr double growthGoal = 1.25;

struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> manager;
    SilentChecker checker;
    NullWorkspace workspace;
    int size = 0;

    Bench()
    {
        // The shared settings are made on first use, in this temporary folder.
        bench::homeIn(dir);
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        store = std::make_unique<LinkStore>(defaults);
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
        bench::makeLinksEditors(*manager, workspace, checker);
    }

    void useTree(int links)
    {
        if (size == links) {
            return;
        }
        closeSettings();
        store->setLinks(bench::makeTree(links));
        store->saveLinks(false);
        Defaults::instance().flush();
        size = links;
    }

    void closeSettings()
    {
        if (QWidget* window = manager->settingsWindow()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The settings window, open, shown, active and painted; null when it failed.
    SettingsView* open()
    {
        manager->openSettings();
        QWidget* window = manager->settingsWindow();
        auto* view = window ? window->findChild<SettingsView*>() : nullptr;
        if (!view || !window->isVisible()) {
            return nullptr;
        }
        window->activateWindow();
        QApplication::setActiveWindow(window);
        bench::paintOnce(*window);
        return view;
    }
};

Bench& shared()
{
    static Bench instance;
    return instance;
}

// The first leaf group's links and notes, as the tree shows them.
const LinkItem& firstLeafGroup(const LinkStore& store)
{
    return store.links()[0].children->at(0).children->at(0);
}

// The rest of the event-loop turn of an edit: posted events (the drop's queued move among
// them) and due timers, then the window's next frame.
void finishTurnAndPaint(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    bench::paintNextFrame(window);
}

enum class Edit
{
    Rename,
    Move,
    Drop,
    Note,
    Delete,
};

// Each measured edit's main-thread processor time and wall time, in milliseconds.
struct EditSamples
{
    std::vector<double> cpu;
    std::vector<double> wall;
};

std::string sampleKey(const char* edit, int links, bool first)
{
    return std::string(edit) + "/" + std::to_string(links) + (first ? "/first" : "/later");
}

std::map<std::string, EditSamples>& samples()
{
    static std::map<std::string, EditSamples> all;
    return all;
}

// One edit prepared (untimed) and then carried out (timed by the caller's `timed`); false
// with a message when the window did not offer it.
struct Runner
{
    Bench& b;
    SettingsView& view;
    QWidget& window;
    int round = 0;
    /// Off for the untimed edit that comes before the later ones.
    bool measuring = true;
    EditSamples* measured = nullptr;
    double cpuStart = 0;
    QElapsedTimer wall{};

    void startClock(benchmark::State& state)
    {
        if (measuring) {
            state.ResumeTiming();
            cpuStart = bench::threadCpuMs();
            wall.start();
        }
    }
    void stopClock(benchmark::State& state)
    {
        if (measuring) {
            const double cpu = bench::threadCpuMs() - cpuStart;
            const double wallMs = bench::msSince(wall);
            state.PauseTiming();
            if (measured) {
                measured->cpu.push_back(cpu);
                measured->wall.push_back(wallMs);
            }
        }
    }

    bool run(Edit edit, benchmark::State& state)
    {
        ++round;
        switch (edit) {
        case Edit::Rename:
            return rename(state);
        case Edit::Move:
            return move(state);
        case Edit::Drop:
            return drop(state);
        case Edit::Note:
            return note(state);
        case Edit::Delete:
            return remove(state);
        }
        return false;
    }

    void select(const QUuid& id)
    {
        const LinkItem* link = b.store->link(id);
        if (link && (!view.controller().state().selectedLink || view.controller().state().selectedLink->id != id)) {
            view.controller().selectLink(*link);
            bench::paintNextFrame(window);
        }
    }

    bool rename(benchmark::State& state)
    {
        const QUuid id = firstLeafGroup(*b.store).children->at(1).id;
        select(id);
        NameEditButton* button = view.inspector() ? view.inspector()->nameButton() : nullptr;
        if (!button) {
            state.SkipWithError("no inspector");
            return false;
        }
        button->click();
        QLineEdit* field = button->nameField();
        if (!field) {
            state.SkipWithError("no name field");
            return false;
        }
        const QString name = QStringLiteral("Renamed %1").arg(round);
        field->selectAll();
        field->insert(name);
        bench::paintNextFrame(window);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);

        startClock(state);
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        finishTurnAndPaint(window);
        stopClock(state);

        if (b.store->link(id)->name != name) {
            state.SkipWithError("the rename was not saved");
            return false;
        }
        return true;
    }

    bool move(benchmark::State& state)
    {
        const QUuid id = firstLeafGroup(*b.store).children->at(round % 2 == 1 ? 1 : 2).id;
        select(id);
        view.inspector() && view.inspector()->nameButton() ? view.inspector()->nameButton()->setFocus()
                                                            : view.setFocus();
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        const Qt::Key key = round % 2 == 1 ? Qt::Key_Down : Qt::Key_Up;

        startClock(state);
        QTest::keyClick(focused, key, Qt::AltModifier);
        finishTurnAndPaint(window);
        stopClock(state);

        const qint64 expected = round % 2 == 1 ? 2 : 1;
        if (firstLeafGroup(*b.store).children->at(size_t(expected)).id != id) {
            state.SkipWithError("Alt+arrow did not move the link");
            return false;
        }
        return true;
    }

    bool drop(benchmark::State& state)
    {
        LinksTreeView* tree = view.tree();
        const QUuid dragged = firstLeafGroup(*b.store).children->at(0).id;
        const QUuid target = firstLeafGroup(*b.store).children->at(2).id;
        tree->scrollTo(tree->linksModel().indexOf(target));
        bench::paintNextFrame(window);
        const QRect row = tree->visualRect(tree->linksModel().indexOf(target));
        tree->state().setDraggedLinkId(dragged);
        QMimeData mime;
        mime.setText(uuidString(dragged));
        // The upper half of a link row: before it. Drag events go to the widget a drag
        // entered, so the drag enters first.
        QDragEnterEvent enter(QPoint(row.center().x(), row.top() + 2), Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        bench::paintNextFrame(window);
        QDropEvent dropped(QPointF(row.center().x(), row.top() + 2), Qt::MoveAction, &mime, Qt::LeftButton,
                           Qt::NoModifier);

        startClock(state);
        QApplication::sendEvent(tree->viewport(), &dropped);
        finishTurnAndPaint(window);
        stopClock(state);

        tree->state().setDraggedLinkId(std::nullopt);
        if (firstLeafGroup(*b.store).children->at(1).id != dragged) {
            state.SkipWithError("the drop did not move the link");
            return false;
        }
        return true;
    }

    bool note(benchmark::State& state)
    {
        const QUuid id = firstLeafGroup(*b.store).children->at(0).type == LinkType::Note
                             ? firstLeafGroup(*b.store).children->at(0).id
                             : QUuid();
        const LinkItem* found = nullptr;
        // The first note of the first leaf group, wherever the drops left it.
        for (const LinkItem& link : *firstLeafGroup(*b.store).children) {
            if (link.type == LinkType::Note) {
                found = &link;
                break;
            }
        }
        if (!found) {
            state.SkipWithError("no note");
            return false;
        }
        Q_UNUSED(id);
        const QUuid noteId = found->id;
        select(noteId);
        BriskNoteEditorView* editor = view.inspector() ? view.inspector()->noteEditor() : nullptr;
        if (!editor || !editor->editor()) {
            state.SkipWithError("no note editor");
            return false;
        }
        NoteTextView* text = editor->editor()->textView();
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QStringLiteral("x"));
        const QString typed = text->toPlainText();
        bench::paintNextFrame(window);

        startClock(state);
        editor->saveNote();
        finishTurnAndPaint(window);
        stopClock(state);

        if (b.store->link(noteId)->noteContent != typed) {
            state.SkipWithError("the note was not saved");
            return false;
        }
        return true;
    }

    bool remove(benchmark::State& state)
    {
        const LinkItem& group = firstLeafGroup(*b.store);
        const QUuid groupId = group.id;
        const LinkItem doomed = group.children->at(3);
        select(doomed.id);
        // Asked as the Delete key asks (the confirmation is not what is measured).
        view.controller().requestDelete(*b.store->link(doomed.id));
        QCoreApplication::sendPostedEvents();
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("deleteConfirmationMessageBox"));
        auto* confirm = box ? box->findChild<QPushButton*>(QStringLiteral("deleteConfirmPushButton")) : nullptr;
        if (!confirm) {
            state.SkipWithError("no delete confirmation");
            return false;
        }
        bench::paintNextFrame(window);

        startClock(state);
        confirm->click();
        finishTurnAndPaint(window);
        stopClock(state);

        const bool gone = b.store->link(doomed.id) == nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The link comes back, at its place, for the next round.
        b.store->insertLinkAtDestination(doomed, groupId, 3);
        b.store->saveLinks(false);
        bench::paintNextFrame(window);
        if (!gone) {
            state.SkipWithError("the delete did not remove the link");
            return false;
        }
        return true;
    }
};

std::string relayoutKey(int links)
{
    return "relayout/" + std::to_string(links);
}

// Qt's tree view lays every row out again after a removal of any row (its row records are
// cleared), so that share of a delete grows with the tree whatever the model does. Timed
// alone here, it is printed beside the delete's figures.
void measureRelayout(SettingsView& view, int links)
{
    LinksTreeView* tree = view.tree();
    if (!tree) {
        return;
    }
    std::vector<double>& cpu = samples()[relayoutKey(links)].cpu;
    for (int i = 0; i < 40; ++i) {
        const double start = bench::threadCpuMs();
        tree->doItemsLayout();
        cpu.push_back(bench::threadCpuMs() - start);
    }
}

// state.range(0): links; state.range(1): 1 for the first edit after opening the window.
void runEdit(benchmark::State& state, Edit edit, const char* name)
{
    Bench& b = shared();
    b.useTree(int(state.range(0)));
    const bool first = state.range(1) != 0;
    EditSamples& measured = samples()[sampleKey(name, int(state.range(0)), first)];
    SettingsView* view = b.open();
    if (!view) {
        state.SkipWithError("no links editor on screen");
        return;
    }
    auto runner = std::make_unique<Runner>(Runner{b, *view, *b.manager->settingsWindow()});
    runner->measured = &measured;
    // A later edit follows one made already.
    if (!first) {
        runner->measuring = false;
        if (!runner->run(edit, state)) {
            return;
        }
        runner->measuring = true;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (first) {
            b.closeSettings();
            view = b.open();
            if (!view) {
                state.SkipWithError("no links editor on screen");
                break;
            }
            const int round = runner->round;
            runner = std::make_unique<Runner>(Runner{b, *view, *b.manager->settingsWindow(), round});
            runner->measured = &measured;
        }
        if (!runner->run(edit, state)) {
            break;
        }
        Defaults::instance().flush(); // the writer's share, off the main thread
        state.ResumeTiming();
    }
    if (edit == Edit::Delete && !first) {
        measureRelayout(*view, int(state.range(0)));
    }
    b.closeSettings();
}

// Every edit measured, under its benchmark's name.
constexpr std::pair<const char*, Edit> edits[] = {
    {"BM_Rename", Edit::Rename}, {"BM_KeyboardMove", Edit::Move}, {"BM_Drop", Edit::Drop},
    {"BM_NoteSave", Edit::Note}, {"BM_Delete", Edit::Delete},
};

constexpr int warmUpLinks = 1'000;

// A warm-up round on 1,000 links first, so that what the process meets once (fonts, styles,
// icon and glyph caches, the allocator's first pages) falls on neither measured size. Then
// each edit at 10,000 links right before the same edit at 50,000: the two compared figures
// are taken one after the other, not minutes apart, as this machine's speed drifts.
void registerAll()
{
    const auto add = [](const char* name, Edit edit, int links, int first) {
        benchmark::RegisterBenchmark(name, runEdit, edit, name)
            ->ArgNames({"links", "first"})
            ->Args({links, first})
            ->Iterations(links == warmUpLinks ? 3 : first ? 15 : 40)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    for (const auto& [name, edit] : edits) {
        for (const int first : {1, 0}) {
            add(name, edit, warmUpLinks, first);
        }
    }
    for (const auto& [name, edit] : edits) {
        for (const int first : {1, 0}) {
            for (const int links : {10'000, 50'000}) {
                add(name, edit, links, first);
            }
        }
    }
}

class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nGoals: every edit <= %.1f ms at 10,000 links (main thread, input event to frame "
                    "painted); 50,000 links <= %.2fx the 10,000 figure. Each figure: the main thread's "
                    "processor time, the median of the edits measured, with their 90th percentile and "
                    "(in brackets) the median wall time on this machine; the 1,000-link round only "
                    "warms the process up\n",
                    editGoalMs, growthGoal);
        for (const auto& [edit, kind] : edits) {
            for (const bool first : {true, false}) {
                const auto small = samples().find(sampleKey(edit, 10'000, first));
                const auto large = samples().find(sampleKey(edit, 50'000, first));
                if (small == samples().end() || small->second.cpu.empty()) {
                    continue;
                }
                const EditSamples& s = small->second;
                const double median = bench::median(s.cpu);
                const double high = bench::percentile(s.cpu, 0.9);
                std::printf("  %-16s %-6s 10k %6.2f ms, 90%% %6.2f [%6.2f] (goal <= %.1f) %-6s", edit,
                            first ? "first" : "later", median, high, bench::median(s.wall), editGoalMs,
                            median <= editGoalMs ? "met" : "MISSED");
                if (large != samples().end() && !large->second.cpu.empty() && median > 0) {
                    const EditSamples& l = large->second;
                    const double ratio = bench::median(l.cpu) / median;
                    std::printf("  50k %6.2f ms, 90%% %6.2f [%6.2f] = %.2fx (goal <= %.2fx) %s", bench::median(l.cpu),
                                bench::percentile(l.cpu, 0.9), bench::median(l.wall), ratio, growthGoal,
                                ratio <= growthGoal ? "met" : "MISSED");
                }
                std::printf("\n");
            }
        }
        const auto small = samples().find(relayoutKey(10'000));
        const auto large = samples().find(relayoutKey(50'000));
        const auto deleted = samples().find(sampleKey("BM_Delete", 10'000, false));
        const auto deletedLarge = samples().find(sampleKey("BM_Delete", 50'000, false));
        if (small != samples().end() && large != samples().end() && deleted != samples().end() &&
            deletedLarge != samples().end()) {
            const double qtSmall = bench::median(small->second.cpu);
            const double qtLarge = bench::median(large->second.cpu);
            const double rest = bench::median(deleted->second.cpu) - qtSmall;
            const double restLarge = bench::median(deletedLarge->second.cpu) - qtLarge;
            std::printf(
                "  Qt's relayout of every row, which its view does after any removal, timed alone: "
                "10k %.2f ms, 50k %.2f ms; the later delete less it: 10k %.2f ms, 50k %.2f ms = %.2fx\n",
                qtSmall, qtLarge, rest, restLarge, rest > 0 ? restLarge / rest : 0.0);
        }
    }
};

// Qt's notes about what the offscreen platform cannot do (raise, grab) say nothing here.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    Strings::install(app, QLocale(QLocale::English));
    registerAll();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The store and its windows go while the application still exists.
    shared().closeSettings();
    return 0;
}
