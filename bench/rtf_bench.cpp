// The RTF codec on a made 1 MB note (styled paragraphs, links, lists, accents, emoji and
// CJK): reading and writing with the codec alone and through the QTextDocument adapter,
// beside a raw read (copy and UTF-8 decode) of the same bytes as the baseline.
//
// To add a figure: register a benchmark on the note (note()) and give it a line in goals().

#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"
#include "formats/rtf/RtfWriter.h"

#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace marbletray;

namespace {

// The least size, not the exact one: the note grows by whole batches of 200 paragraphs and stops
// at the first batch whose RTF reaches this many bytes.
constexpr qsizetype noteBytes = 1024 * 1024;

// Picks one of seven looks from the remainder of i. The caller passes paragraph plus word
// position, so neighbouring runs differ: paragraph 0 asks for 1, 5 and 9, which gives italic, a
// yellow background and (9 % 7 = 2) red text.
QTextCharFormat styled(int i)
{
    QTextCharFormat format;
    switch (i % 7) {
    case 0:
        format.setFontWeight(QFont::Bold);
        break;
    case 1:
        format.setFontItalic(true);
        break;
    case 2:
        format.setForeground(QColor(200, 30, 40));
        break;
    case 3:
        format.setAnchor(true);
        // The number goes into the address, so links made for different i are different links.
        format.setAnchorHref(QStringLiteral("https://example.org/notes/%1?ref=bench").arg(i));
        format.setFontUnderline(true);
        break;
    case 4:
        format.setProperty(QTextFormat::FontPixelSize, 18);
        format.setFontWeight(QFont::Bold);
        break;
    case 5:
        format.setBackground(QColor(255, 240, 120));
        break;
    default:
        format.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans Mono")});
        break;
    }
    return format;
}

/// A note of about 1 MB of RTF, as a user builds one: paragraphs of prose with a few styled
/// words each, bullet lists, a heading now and then, accents, emoji and some CJK.
const QByteArray& note()
{
    // The lambda runs once, on the first call, and later calls return the same bytes. The
    // benchmarks first call this ahead of their timed loops, so building the note stays out of
    // their figures.
    static const QByteArray rtf = [] {
        QTextDocument document;
        QTextCursor cursor(&document);
        const QString words[] = {
            QStringLiteral("Remember to"),     QString::fromUtf8("café crème"),
            QStringLiteral("the quarterly"),   QStringLiteral("report {draft}"),
            QString::fromUtf8("naïve façade"), QString::fromUtf8("日本語のメモ"),
            QString::fromUtf8("🎉 party"),      QStringLiteral("and then"),
            QStringLiteral("C:\\path\\to"),
        };
        // Declared outside the batch loop, so the section numbers and the choice of words carry on
        // from one batch to the next.
        int i = 0;
        QByteArray out;
        // Each batch is added to the same document and the whole document is then encoded again,
        // because only the encoded size tells whether the note is long enough.
        while (out.size() < noteBytes) {
            for (int p = 0; p < 200; ++p, ++i) {
                // Paragraphs 0, 25 and 50 open Sections 0, 1 and 2, so a batch of 200 adds eight
                // headings.
                if (i % 25 == 0) {
                    QTextCharFormat heading;
                    heading.setProperty(QTextFormat::FontPixelSize, 22);
                    heading.setFontWeight(QFont::Bold);
                    cursor.insertText(QStringLiteral("Section %1").arg(i / 25), heading);
                    cursor.insertBlock();
                }
                if (i % 5 == 0) {
                    for (int item = 0; item < 3; ++item) {
                        cursor.insertText(QString::fromUtf8("\t•\tItem %1 of the list").arg(item),
                                          QTextCharFormat());
                        cursor.insertBlock();
                    }
                }
                for (int w = 0; w < 12; ++w) {
                    // The plain format is passed explicitly: without one, insertText takes the
                    // format at the cursor, and the style of the run before would spread into the
                    // prose. Twelve steps over nine entries use the first three twice.
                    cursor.insertText(words[(i + w) % 9] + QLatin1Char(' '), QTextCharFormat());
                    // True for w = 1, 5 and 9, so a paragraph has three styled runs.
                    if (w % 4 == 1)
                        cursor.insertText(QStringLiteral("styled words"), styled(i + w));
                    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
                }
                cursor.insertBlock();
            }
            out = RtfTextDocument::write(&document);
        }
        return out;
    }();
    return rtf;
}

const RtfDocument& parsedNote()
{
    // Parsed once and kept, so that BM_CodecWrite times writing only. The result is dereferenced
    // directly, so the made note has to be one the reader accepts.
    static const RtfDocument document = *RtfReader::read(note());
    return document;
}

void BM_RawRead(benchmark::State& state)
{
    const QByteArray& bytes = note();
    for (auto _ : state) {
        // This constructor copies the bytes; assigning the QByteArray would only share them and
        // leave the copy out of the baseline.
        QByteArray copy(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(QString::fromUtf8(copy));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_CodecRead(benchmark::State& state)
{
    const QByteArray& bytes = note();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CodecRead)->Unit(benchmark::kMillisecond);

void BM_CodecWrite(benchmark::State& state)
{
    const RtfDocument& document = parsedNote();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(document));
    // The rate is counted in bytes of the source note, not of the output written, so that it
    // compares with the reading figures.
    state.SetBytesProcessed(state.iterations() * note().size());
}
BENCHMARK(BM_CodecWrite)->Unit(benchmark::kMillisecond);

void BM_AdapterRead(benchmark::State& state)
{
    const QByteArray& bytes = note();
    // One document serves all iterations, so from the second on the read is given a document that
    // the one before has already filled.
    QTextDocument document;
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfTextDocument::read(bytes, &document));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_AdapterRead)->Unit(benchmark::kMillisecond);

void BM_AdapterWrite(benchmark::State& state)
{
    QTextDocument document;
    // Filled once before the loop, so only the encoding is timed.
    RtfTextDocument::read(note(), &document);
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfTextDocument::write(&document));
    state.SetBytesProcessed(state.iterations() * note().size());
}
BENCHMARK(BM_AdapterWrite)->Unit(benchmark::kMillisecond);

void BM_AdapterPlainText(benchmark::State& state)
{
    QTextDocument document;
    RtfTextDocument::read(note(), &document);
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfTextDocument::plainText(&document));
}
BENCHMARK(BM_AdapterPlainText)->Unit(benchmark::kMillisecond);

/// A note link holding the made note, in a store of its own (temporary folders only).
struct EditorFixture
{
    EditorFixture()
    {
        LinkItem item = LinkItem::makeNote(QStringLiteral("Bench"));
        item.noteRTFData = note();
        item.noteContent = QStringLiteral("-");
        store.addLink(item);
        noteId = item.id;
    }
    // Must stay declared above the store: members are initialised in this order, and the store's
    // initialiser already asks for Defaults::instance(), which should find the temporary
    // environment in place.
    test::TempEnvironment env;
    LinkStore store{Defaults::instance()};
    QUuid noteId;
};

EditorFixture& editorFixture()
{
    // Held by a pointer that is never deleted, so the store is not torn down during static
    // destruction, when the QApplication in main is already gone.
    static EditorFixture* const fixture = new EditorFixture;
    return *fixture;
}

void BM_EditorOpen(benchmark::State& state)
{
    EditorFixture& fixture = editorFixture();
    for (auto _ : state) {
        BriskNoteEditorView editor(fixture.noteId, fixture.store);
        editor.resize(480, 360);
        editor.show();
        // Handles the events pending after show(), so that the figure covers more than the
        // constructor and the call itself.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor.editor());
        // Only the hiding is left out of the figure. The editor is destroyed at the end of the
        // scope, with the timer running again.
        state.PauseTiming();
        editor.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

void BM_EditorKeystroke(benchmark::State& state)
{
    EditorFixture& fixture = editorFixture();
    BriskNoteEditorView editor(fixture.noteId, fixture.store);
    editor.resize(480, 360);
    editor.show();
    NoteTextView* view = editor.editor()->textView();
    // Typing at the start keeps the edited line in the visible part, which the repaint then has to
    // draw. The cursor moves on with each letter, so the text grows by one letter per iteration.
    view->moveCursor(QTextCursor::Start);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(view, &press);
        // Layout and paint of the visible part, as the next frame would.
        view->viewport()->repaint();
    }
}
BENCHMARK(BM_EditorKeystroke)->Unit(benchmark::kMillisecond);

void BM_EditorSave(benchmark::State& state)
{
    EditorFixture& fixture = editorFixture();
    BriskNoteEditorView editor(fixture.noteId, fixture.store);
    editor.show();
    NoteTextView* view = editor.editor()->textView();
    for (auto _ : state) {
        // Typing a letter, untimed, gives each save a text that differs from the one saved before.
        state.PauseTiming();
        view->moveCursor(QTextCursor::Start);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        QCoreApplication::sendEvent(view, &press);
        state.ResumeTiming();
        editor.saveNote();
    }
}
BENCHMARK(BM_EditorSave)->Unit(benchmark::kMillisecond);

struct Goal
{
    const char* label;
    // Names as the benchmark library reports them. One that matches no result makes the whole goal
    // print as "not run".
    std::vector<const char*> benchmarks; // summed
    double goalMs;
};

/// One line per goal; a figure made of several benchmarks is their sum.
std::vector<Goal> goals()
{
    // One frame at 60 Hz, about 16.7 ms.
    constexpr double frameMs = 1000.0 / 60.0;
    return {
        {"codec read + write", {"BM_CodecRead", "BM_CodecWrite"}, frameMs},
        {"codec read", {"BM_CodecRead"}, frameMs},
        {"codec write", {"BM_CodecWrite"}, frameMs},
        {"adapter read (part of opening)", {"BM_AdapterRead"}, 100.0},
        {"adapter write + plain text (part of a save)", {"BM_AdapterWrite", "BM_AdapterPlainText"}, frameMs},
        {"opening the note in the editor", {"BM_EditorOpen"}, 100.0},
        {"one keystroke in the editor", {"BM_EditorKeystroke"}, frameMs},
        {"one save of the note (encode + store)", {"BM_EditorSave"}, frameMs},
    };
}

// Prints the usual console results and then sets the times gathered in m_ms against goals(). It
// can only do so in Finalize, once the benchmarks have run, since a goal may need several of them.
class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The contains() test comes first because operator[] would add an empty entry for an
        // unknown name. No real time is negative, so -1 can stand for "not run".
        const auto ms = [this](const char* name) { return m_ms.contains(name) ? m_ms[name] : -1.0; };
        const double baseline = ms("BM_RawRead");
        // Megabytes here are decimal, so a note of exactly noteBytes would show as 1.05 MB.
        std::printf("\nThe note: %.2f MB of RTF. Baseline, a raw read (copy + UTF-8 decode): %.2f ms.\n",
                    double(note().size()) / 1e6, baseline);
        for (const Goal& goal : goals()) {
            double total = 0;
            bool missing = false;
            for (const char* name : goal.benchmarks) {
                const double value = ms(name);
                // One absent part is enough to drop the goal, for instance when a filter on the
                // command line leaves out BM_CodecWrite; a partial sum would look better than the
                // truth.
                missing = missing || value < 0;
                total += value;
            }
            if (missing) {
                std::printf("  %-44s not run\n", goal.label);
                continue;
            }
            // With a read of 9 ms, a write of 5 ms and a baseline of 2 ms, the first goal shows
            // 14.00 ms, "goal met" against 16.7, and 7.0x. If the baseline was not run, the factor
            // prints as 0.0 instead of a negative number.
            std::printf("  %-44s %8.2f ms (goal %.1f ms, %s; %.1fx the raw read)\n", goal.label, total,
                        goal.goalMs, total <= goal.goalMs ? "goal met" : "goal MISSED",
                        baseline > 0 ? total / baseline : 0.0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The exit code does not depend on the goals; a missed one shows only in the printed summary.
    return 0;
}
