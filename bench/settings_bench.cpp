// Speed of the links editor on the store benchmark's tree of 10,000 links (favicons on the
// web links): opening the window through the menu-bar controller to its first painted
// frame; a rename from the Return that confirms it to the window's next frame painted; a
// note's auto-save with the tree shown (a frame paints what the edit changed, as on screen). Each edit twice: what the main thread does (the save handed
// to the settings writer: "disk:0"), and the whole way to the settings file written
// ("disk:1", the writer's work included). Baselines in the same run: the same rows in a
// QStandardItemModel shown by a plain QTreeView, and a raw write of the saved bytes.
// Everything lives in a temporary folder.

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
#include "views/NameEditButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "StoreBenchTree.h"
#include "TimingReporter.h"
#include "WidgetBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace marbletray;

namespace {

using bench::NullWorkspace;
using bench::SilentChecker;

constexpr QSize windowSize(800, 600);

struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> manager;
    SilentChecker checker;
    NullWorkspace workspace;

    Bench()
    {
        // The shared settings are made on first use, in this temporary folder.
        bench::homeIn(dir);
        Defaults& defaults = Defaults::instance();
        // No welcome sheet in the measured windows.
        defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        store = std::make_unique<LinkStore>(defaults);
        store->setLinks(bench::makeTree());
        store->saveLinks(false);
        defaults.flush();
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
        bench::makeLinksEditors(*manager, workspace, checker);
    }
};

Bench& shared()
{
    static Bench instance;
    return instance;
}

void closeSettings(MenuBarManager& manager)
{
    if (QWidget* window = manager.settingsWindow()) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The rest of the event-loop turn of an edit: posted events and the settings' write timer,
// which hands the document to the writer. With `toDisk`, also the writer's work, to the
// file replaced.
void finishTurn(bool toDisk)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (toDisk) {
        Defaults::instance().flush();
    }
}

// The first leaf group's links and notes, as the tree shows them.
const std::vector<LinkItem>& firstLeafLinks(const LinkStore& store)
{
    return *store.links()[0].children->at(0).children->at(0).children;
}

void BM_Baseline_StandardModelTreeFirstPaint(benchmark::State& state)
{
    Bench& b = shared();
    for (auto _ : state) {
        QStandardItemModel model;
        bench::addItems(model.invisibleRootItem(), b.store->links());
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(windowSize);
        view.expandAll();
        view.show();
        bench::paintOnce(view);
    }
}
BENCHMARK(BM_Baseline_StandardModelTreeFirstPaint)->Unit(benchmark::kMillisecond);

void BM_OpenSettingsFirstPaint(benchmark::State& state)
{
    Bench& b = shared();
    for (auto _ : state) {
        b.manager->openSettings();
        QWidget* window = b.manager->settingsWindow();
        if (!window) {
            state.SkipWithError("no settings window");
            break;
        }
        bench::paintOnce(*window);
        state.PauseTiming();
        closeSettings(*b.manager);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSettingsFirstPaint)->Unit(benchmark::kMillisecond);

// Return in the name field of the inspector, the store's update, the tree rebuilt, the
// settings written to disk and the window painted.
void BM_RenameConfirmToSavedAndRepainted(benchmark::State& state)
{
    Bench& b = shared();
    b.manager->openSettings();
    QWidget* window = b.manager->settingsWindow();
    auto* view = window ? window->findChild<SettingsView*>() : nullptr;
    if (!view || !window->isVisible()) {
        state.SkipWithError("no links editor on screen");
        return;
    }
    const QUuid id = firstLeafLinks(*b.store).at(1).id;
    view->controller().selectLink(*b.store->findLinkLocation(id).link);
    bench::paintOnce(*window);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NameEditButton* button = view->inspector() ? view->inspector()->nameButton() : nullptr;
        if (!button) {
            state.SkipWithError("no inspector");
            break;
        }
        button->click();
        QLineEdit* field = button->nameField();
        if (!field) {
            state.SkipWithError("no name field");
            break;
        }
        const QString name = QStringLiteral("Renamed %1").arg(++round);
        // As typed: the button follows the field's edits.
        field->selectAll();
        field->insert(name);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        // The typing's own frames are drawn before the Return.
        bench::paintNextFrame(*window);
        state.ResumeTiming();

        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        finishTurn(state.range(0) != 0);
        bench::paintNextFrame(*window);

        state.PauseTiming();
        Defaults::instance().flush();
        if (b.store->findLinkLocation(id).link->name != name) {
            state.SkipWithError("the rename was not saved");
            break;
        }
        state.ResumeTiming();
    }
    closeSettings(*b.manager);
}
BENCHMARK(BM_RenameConfirmToSavedAndRepainted)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("disk")
    ->Unit(benchmark::kMillisecond);

// The note editor's auto-save of one typed letter with the tree of 10,000 links shown:
// the store's update, the tree rebuilt, the settings written and the window painted.
void BM_NoteAutoSaveWithTreeShown(benchmark::State& state)
{
    Bench& b = shared();
    b.manager->openSettings();
    QWidget* window = b.manager->settingsWindow();
    auto* view = window ? window->findChild<SettingsView*>() : nullptr;
    if (!view || !window->isVisible()) {
        state.SkipWithError("no links editor on screen");
        return;
    }
    const QUuid id = firstLeafLinks(*b.store).at(0).id;
    view->controller().selectLink(*b.store->findLinkLocation(id).link);
    BriskNoteEditorView* editor = view->inspector() ? view->inspector()->noteEditor() : nullptr;
    if (!editor || !editor->editor()) {
        state.SkipWithError("no note editor");
        return;
    }
    bench::paintOnce(*window);
    for (auto _ : state) {
        state.PauseTiming();
        NoteTextView* text = editor->editor()->textView();
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QStringLiteral("x"));
        const QString typed = text->toPlainText();
        bench::paintNextFrame(*window);
        state.ResumeTiming();

        editor->saveNote();
        finishTurn(state.range(0) != 0);
        bench::paintNextFrame(*window);

        state.PauseTiming();
        Defaults::instance().flush();
        if (b.store->findLinkLocation(id).link->noteContent != typed) {
            state.SkipWithError("the note was not saved");
            break;
        }
        state.ResumeTiming();
    }
    closeSettings(*b.manager);
}
BENCHMARK(BM_NoteAutoSaveWithTreeShown)->Arg(0)->Arg(1)->ArgName("disk")->Unit(benchmark::kMillisecond);

// What writing the saved settings costs by itself.
void BM_Baseline_RawWriteOfTheSavedBytes(benchmark::State& state)
{
    Bench& b = shared();
    Defaults::instance().flush();
    const QString source = b.dir.filePath(QStringLiteral("XDG_CONFIG_HOME/marbletray/defaults.json"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no saved settings");
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString target = b.dir.filePath(QStringLiteral("raw.json"));
    for (auto _ : state) {
        QSaveFile out(target);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            state.SkipWithError("the raw write failed");
            break;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_Baseline_RawWriteOfTheSavedBytes)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals:\n");
        auto goal = [&](const char* name, double goalMs, const char* what) {
            if (m_ms.contains(name) && m_ms[name] > 0) {
                std::printf("  %-44s %8.2f ms  goal <= %6.1f ms (%s)  %s\n", name, m_ms[name], goalMs, what,
                            m_ms[name] <= goalMs ? "met" : "MISSED");
            }
        };
        goal("BM_OpenSettingsFirstPaint", 100.0, "open to first frame");
        goal("BM_RenameConfirmToSavedAndRepainted/disk:0", frameMs, "main thread, one 60 Hz frame");
        goal("BM_NoteAutoSaveWithTreeShown/disk:0", frameMs, "main thread, one 60 Hz frame");
        auto ratio = [&](const char* ours, const char* baseline) {
            if (m_ms.contains(ours) && m_ms.contains(baseline) && m_ms[ours] > 0) {
                std::printf("  %s = %.2f ms, %.2fx %s (%.2f ms)\n", ours, m_ms[ours],
                            m_ms[ours] / m_ms[baseline], baseline, m_ms[baseline]);
            }
        };
        ratio("BM_OpenSettingsFirstPaint", "BM_Baseline_StandardModelTreeFirstPaint");
        ratio("BM_RenameConfirmToSavedAndRepainted/disk:1", "BM_Baseline_RawWriteOfTheSavedBytes");
        ratio("BM_NoteAutoSaveWithTreeShown/disk:1", "BM_Baseline_RawWriteOfTheSavedBytes");
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Strings::install(app, QLocale(QLocale::English));
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The store and its windows go while the application still exists.
    closeSettings(*shared().manager);
    return 0;
}
