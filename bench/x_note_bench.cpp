// What a large note costs the user in the note editor on a real X server, at the editor's
// limits (NoteSize.h), in note windows the menu-bar controller opens as the program does. The
// benchmark starts a private Xvfb with openbox and plays the user from a thread of its own,
// through XTest: each figure runs from the input (a key's press, the key let go at once as a
// hand lets it go) to the moment the frame that shows its result has reached the X server
// (XBench.h), the main thread's processor time beside it.
//   paste    Ctrl+V into an empty note, its window at its narrowest and default height, of a
//            text exactly at the limit that another program owns on the clipboard, to the
//            frame that shows the whole text with the view at its end. Three texts: log lines
//            of 84 characters, lines as long as the longest paragraph taken, prose paragraphs
//            of a few hundred characters with accents and other scripts. Baseline, taken in
//            turn with it: a plain QTextEdit in a window of its own, its text area as wide and
//            as high, in the note's font, the same Ctrl+V of the same clipboard. Goal: the
//            note's paste at most twice the baseline's (medians of the rounds).
//   formatted  Ctrl+V into an empty note at its narrowest of formatted text as a browser puts it
//            on the clipboard (styled runs of a few words, bold and links here and there) beside
//            its plain form: about 120 KiB of markup, within what the note reads in time, then 2,
//            8 and 16 MiB, past it, and 16 MiB offered without a plain form; the clipboard owned
//            by another program in a process of its own (x_clipboard_owner), so that what the
//            note fetches crosses between processes as it does on a desktop. To the frame that
//            shows the text at its end, or the refusal in words. Baseline, taken in turn with it:
//            the same text offered as plain text alone, pasted into the same note window. Goal:
//            a paste past what is read, taken as its plain form, at most twice the baseline's;
//            one within it at most the read budget (100 ms) longer than the baseline; one that
//            is refused within twice the baseline's refusal or 250 ms more than it.
//   type     keys typed one at a time at the end of a stored note (Ctrl+End first, not
//            timed), its window at its narrowest: log lines and long lines at the limit, and
//            one paragraph as long as the longest taken. The note is stored as many bytes
//            short of its limits as keys are typed, so that each key is taken and the last
//            reaches them. Goal: every key within one 60 Hz frame (median and worst).
//   open     a stored note at the limit (log lines, long lines) opened as the menu opens it,
//            to its first frame (goal 100 ms; what the editor lays out after that frame is
//            not part of it); then Ctrl+End, pressed as soon as the text has the keyboard, to
//            its frame (goal 500 ms).
//   past the limit   the largest notes the data holds (an export file's size less room for
//            the rest of it): log lines, and one paragraph; opened to their first frame (goal
//            1000 ms: a read-only view or a refusal in words, never the rich-text editor's
//            layout of the whole text).
//   open and close   notes of 1 MiB of one-letter lines, of empty lines, and of empty lines with
//            as many paragraphs of rich text, opened in a note window as the menu opens it and
//            in the links editor's pane by selecting them, each to its first frame, then, after
//            3 s of reading, closed (the window closed; another link selected) until the main
//            thread has nothing left to do, the note's view gone. Baseline: the same bytes in lines of 80, as
//            the editor stores them. Goal: each at most twice the baseline's and 100 ms.
// Every scenario has a watchdog of 60 s: one that runs past it is reported as not finished, and
// the program ends there with a failure status. Everything lives in temporary folders; the X
// server and the window manager end with the benchmark.
//   x_note_bench [--benchmark_filter=<regular expression on the scenarios' names>]

#include "app/MenuBarManager.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "menu/NoteWindow.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/Dispatch.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsView.h"
#include "settings/links/LinkInspectorView.h"
#include "sync/ExportCoding.h"
#include "views/HierarchicalLinkRow.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "Samples.h"
#include "XBench.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace marbletray;
using bench::x::Figure;
using bench::x::StepFailed;

namespace {

constexpr double frameMs = 1000.0 / 60.0;
constexpr double pasteGoalRatio = 2.0;
constexpr double openGoalMs = 100;
constexpr double endGoalMs = 500;
constexpr double pastLimitGoalMs = 1000;
constexpr double refusedGoalMs = 250;
constexpr double openCloseGoalRatio = 2.0;
constexpr double openCloseGoalMarginMs = 100;
constexpr double readBudgetMs = 100;
constexpr std::chrono::seconds watchdogTime(60);
// A step's own time-out lies past the watchdog's: the watchdog reports first.
constexpr int stepTimeoutMs = int(std::chrono::milliseconds(watchdogTime).count()) + 30'000;
constexpr int pasteRounds = 3;
constexpr int keysTyped = 12;
constexpr int logLineChars = 84;
// The largest note an export file holds, with room for the rest of the file.
constexpr qint64 largestNoteBytes = ExportCoding::maxDocumentBytes - 4 * 1024 * 1024;
// A typist's pause between keys.
constexpr std::chrono::milliseconds keyPause(120);
// How long a note is left open before it is closed: a user reading its first lines, while the
// program goes on laying out the rest.
constexpr std::chrono::milliseconds readingPause(3000);

// ---- Texts ---------------------------------------------------------------------------------

quint32 nextRandom(quint32* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
}

/// `bytes` bytes of English words joined by spaces.
QByteArray words(qint64 bytes, quint32* seed)
{
    static const char* const list[] = {"the",      "quarterly", "report", "draft",   "meeting",  "notes",
                                       "server",   "deploy",    "review", "budget",  "customer", "invoice",
                                       "remember", "to",        "and",    "then",    "before",   "after",
                                       "project",  "release",   "backup", "schedule"};
    QByteArray out;
    out.reserve(bytes + 16);
    while (out.size() < bytes) {
        if (!out.isEmpty()) {
            out.append(' ');
        }
        out.append(list[nextRandom(seed) % std::size(list)]);
    }
    out.truncate(bytes);
    return out;
}

/// Log lines of `logLineChars` characters joined by "\n", `bytes` in all (the last one cut).
QByteArray logLines(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + logLineChars + 1);
    char line[160];
    for (qint64 n = 0; out.size() < bytes; ++n) {
        if (n > 0) {
            out.append('\n');
        }
        std::snprintf(
            line, sizeof line,
            "2024-03-18 %02lld:%02lld:%02lld.%03lld INFO [worker-%lld] GET /api/items/%08lld 200 in %lld "
            "ms cache=hit region=eu-west",
            n / 3600 % 24, n / 60 % 60, n % 60, n * 7 % 1000, n % 8, n, n * 13 % 900);
        out.append(line, logLineChars);
    }
    out.truncate(bytes);
    if (out.endsWith('\n')) {
        out.back() = '.';
    }
    return out;
}

/// Paragraphs of words, `bytes` in all: the last one `lastBytes` long, those before it
/// `paragraphBytes` long, the first one taking what is left.
QByteArray paragraphs(qint64 bytes, qint64 paragraphBytes, qint64 lastBytes)
{
    quint32 seed = 7;
    const qint64 before = bytes - lastBytes;
    const qint64 rest = before % (paragraphBytes + 1);
    QByteArray out;
    out.reserve(bytes);
    if (rest > 0) {
        out += words(rest - 1, &seed) + '\n';
    }
    for (qint64 i = 0; i < before / (paragraphBytes + 1); ++i) {
        out += words(paragraphBytes, &seed) + '\n';
    }
    return out + words(lastBytes, &seed);
}

/// Paragraphs of prose of a few hundred characters, some in other languages and scripts,
/// `bytes` of UTF-8 in all (the last paragraph ends in plain words to make up the size).
QByteArray prose(qint64 bytes)
{
    static const char* const sentences[] = {
        "Remember to send the quarterly report to Zoë before Friday's meeting.",
        "The café on Rue de la Paix closes early on Sundays, so we meet at the museum's façade instead.",
        "Größere Änderungen am Entwurf besprechen wir nächste Woche mit dem Team.",
        "Le budget prévu pour l'été dépasse de 12 % l'estimation d'avril.",
        "Tokyo office: 東京都渋谷区 — call before 9:00 JST, they answer in English too.",
        "Prices went from 40 € to 55 € within a year; a naïve forecast missed it entirely.",
        "São Paulo and Kraków joined the pilot, Århus follows in the autumn.",
        "Ask Søren about the “two-step” sign-in — it failed twice on Monday.",
        "The draft still says 5–7 days, while the contract says ten working days.",
        "Meeting notes: agenda, open questions, decisions, and who does what by when.",
        "Привет из Москвы: the team there reviewed the translation of the manual.",
        "🎉 Release 4.2 shipped; the changelog lists thirty-seven fixes.",
    };
    quint32 seed = 11;
    QByteArray out;
    out.reserve(bytes);
    for (;;) {
        QByteArray paragraph;
        const qint64 length = 200 + nextRandom(&seed) % 500;
        while (paragraph.size() < length) {
            if (!paragraph.isEmpty()) {
                paragraph += ' ';
            }
            paragraph += sentences[nextRandom(&seed) % std::size(sentences)];
        }
        // Room is kept for a last paragraph of a few hundred bytes.
        if (out.size() + 1 + paragraph.size() + 600 > bytes) {
            break;
        }
        if (!out.isEmpty()) {
            out += '\n';
        }
        out += paragraph;
    }
    return out + '\n' + words(bytes - out.size() - 1, &seed);
}

/// Formatted text as a browser puts it on the clipboard, `markupBytes` of it or a little more:
/// prose paragraphs in styled runs of a few words, bold and links here and there. Its own text,
/// paragraphs joined by "\n" (the plain form offered beside it), goes to `*plain`.
QByteArray browserMarkup(qint64 markupBytes, QByteArray* plain)
{
    const QList<QByteArray> source = prose(std::max<qint64>(markupBytes / 2, 4096)).split('\n');
    QByteArray html = "<meta charset=\"utf-8\"><div>";
    plain->clear();
    int run = 0;
    for (qsizetype i = 0; html.size() < markupBytes; ++i) {
        const QList<QByteArray> wordsOfParagraph = source[i % source.size()].split(' ');
        html += "<p style=\"margin: 0.5em 0px; line-height: 1.6;\">";
        for (qsizetype w = 0; w < wordsOfParagraph.size(); w += 5) {
            const QByteArray chunk =
                wordsOfParagraph.mid(w, 5).join(' ') + (w + 5 < wordsOfParagraph.size() ? " " : "");
            const QByteArray escaped = QString::fromUtf8(chunk).toHtmlEscaped().toUtf8();
            ++run;
            if (run % 11 == 0) {
                html += "<a href=\"https://example.org/wiki/Page_" + QByteArray::number(run) + "\">" +
                        escaped + "</a>";
            } else {
                html +=
                    QByteArray(
                        "<span style=\"color: rgb(32, 33, 34); font-family: sans-serif; font-size: 14px;") +
                    (run % 7 == 0 ? " font-weight: 700;" : "") + "\">" + escaped + "</span>";
            }
        }
        html += "</p>";
        if (!plain->isEmpty()) {
            *plain += '\n';
        }
        *plain += source[i % source.size()];
    }
    return html + "</div>";
}

/// `utf8` as text, once the note's own measure finds it `bytes` long with no paragraph past
/// `longest`.
QString checked(const QByteArray& utf8, qint64 bytes, qint64 longest)
{
    const QString text = QString::fromUtf8(utf8);
    const NoteSize::Measure measure = NoteSize::ofText(text);
    if (utf8.size() != bytes || measure.bytes != bytes || measure.longestParagraphBytes > longest) {
        throw StepFailed("a made text is not the size it is meant to be");
    }
    return text;
}

// ---- The program, on the main thread -----------------------------------------------------------

bool shown(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

/// Whether what is typed goes to `edit`.
bool typingInto(const QTextEdit* edit)
{
    return edit && shown(edit->window()) && edit->window()->isActiveWindow() &&
           QApplication::focusWidget() == edit;
}

/// Whether `edit` holds `chars` characters, its cursor at the end and in view.
bool wholeAtEnd(const QTextEdit* edit, int chars)
{
    return edit && edit->document()->characterCount() == chars && edit->textCursor().atEnd() &&
           edit->viewport()->rect().intersects(edit->cursorRect());
}

struct StoredNote
{
    QUuid id;
    /// The characters of the editor's document once it holds the note.
    int chars = 0;
};

struct Program
{
    bench::NullWorkspace workspace;
    bench::SilentChecker checker;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> manager;
    std::unique_ptr<QTextEdit> baseline;

    Program()
    {
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        store = std::make_unique<LinkStore>(defaults);
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
        // The application's own factory.
        manager->setNoteEditorFactory([](const QUuid& noteId, LinkStore& links) -> QWidget* {
            return new BriskNoteEditorView(noteId, links);
        });
        bench::makeSettingsWindows(*manager, workspace, checker);
    }

    ~Program()
    {
        baseline.reset();
        manager.reset();
        store.reset();
    }

    /// A note of `text` and of the rich text `rtf`, stored as they came (from another machine).
    QUuid addStoredNote(const QString& text, const std::optional<QByteArray>& rtf)
    {
        LinkItem note = LinkItem::makeNote(QStringLiteral("Arrived note"));
        note.noteContent = text;
        note.noteRTFData = rtf;
        store->addLink(note);
        settleStore();
        return note.id;
    }

    SettingsView* settingsView() const
    {
        return manager->settingsWindow() ? manager->settingsWindow()->findChild<SettingsView*>() : nullptr;
    }
    /// The note editor of the links editor's pane, while it shows the note `id`.
    BriskNoteEditorView* paneEditor(const QUuid& id) const
    {
        const SettingsView* view = settingsView();
        BriskNoteEditorView* editor = view && view->inspector() ? view->inspector()->noteEditor() : nullptr;
        return editor && editor->noteId() == id ? editor : nullptr;
    }
    /// Selects `id` in the links editor's list.
    void select(const QUuid& id) const
    {
        // As a click on its row selects it.
        if (SettingsView* view = settingsView()) {
            if (const std::optional<HierarchicalLinkRow> row = view->tree()->row(id)) {
                row->selectThisLink();
            }
        }
    }

    /// A note of `text` stored as the editor stores it (its RTF beside it) when `rich`, else
    /// as plain text alone (as the largest notes an export holds are).
    StoredNote addNote(const QString& text, bool rich)
    {
        LinkItem note = LinkItem::makeNote(QStringLiteral("Large note"));
        note.noteContent = text;
        StoredNote stored{note.id, int(text.size()) + 1};
        if (rich) {
            QTextDocument document;
            RichTextEditor::load(&document, std::nullopt, text);
            note.noteRTFData = RtfTextDocument::write(&document);
            RichTextEditor::load(&document, note.noteRTFData, text);
            stored.chars = document.characterCount();
        }
        store->addLink(note);
        settleStore();
        return stored;
    }

    void removeNote(const QUuid& id)
    {
        if (const LinkItem* note = store->link(id)) {
            store->removeLink(LinkItem(*note));
        }
        settleStore();
    }

    /// What a change of the store left for later (the settings' write, workers) is done.
    static void settleStore()
    {
        Defaults::instance().flush();
        Dispatch::backgroundPool().waitForDone();
    }

    NoteWindow* window(const QUuid& id) const { return qobject_cast<NoteWindow*>(manager->noteWindow(id)); }
    BriskNoteEditorView* view(const QUuid& id) const
    {
        NoteWindow* note = window(id);
        return note ? qobject_cast<BriskNoteEditorView*>(note->editor()) : nullptr;
    }
    NoteTextView* textView(const QUuid& id) const
    {
        BriskNoteEditorView* note = view(id);
        return note && note->editor() ? note->editor()->textView() : nullptr;
    }

    /// The note window of `id` shown to the user: its text whole in the rich-text editor, or
    /// no such editor (a read-only view, a refusal in words); or a box in front instead.
    bool opened(const QUuid& id, int chars) const
    {
        const BriskNoteEditorView* note = view(id);
        return (shown(window(id)) && note &&
                (!note->editor() || note->editor()->document()->characterCount() == chars)) ||
               shown(QApplication::activeModalWidget());
    }
};

// ---- The user, on a thread of their own ----------------------------------------------------

/// The figures of one measure's rounds.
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

std::string verdict(bool met)
{
    return met ? "met" : "MISSED";
}

[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string figureText(const Figure& figure)
{
    return printed("%.1f ms (main thread %.1f)", figure.wallMs, figure.cpuMs);
}

class User
{
public:
    User(bench::x::FrameWatch& watch, bench::x::Input& input, bench::x::ClipboardOwner& clipboard,
         bench::x::ClipboardOwnerProcess& otherProgram, Program& program, bench::x::Watchdog& watchdog,
         QRegularExpression filter)
        : m_watch(watch)
        , m_input(input)
        , m_steps(watch, input, stepTimeoutMs)
        , m_clipboard(clipboard)
        , m_otherProgram(otherProgram)
        , m_p(program)
        , m_watchdog(watchdog)
        , m_filter(std::move(filter))
    {}

    void runAll()
    {
        const qint64 limit = NoteSize::maxTextBytes;
        const qint64 paragraph = NoteSize::maxParagraphBytes;
        std::printf("Note windows on a private X server; limits: %lld KiB of text, %lld KiB a paragraph. "
                    "Each figure: from the input to its frame on the X server, wall time (main thread's "
                    "processor time).\n",
                    NoteSize::kibibytes(limit), NoteSize::kibibytes(paragraph));

        const auto log = [limit] { return checked(logLines(limit), limit, logLineChars); };
        const auto longLines = [limit, paragraph] {
            return checked(paragraphs(limit, paragraph, paragraph), limit, paragraph);
        };
        const auto text = [limit] { return checked(prose(limit), limit, NoteSize::maxParagraphBytes); };
        std::printf("\nPaste: Ctrl+V of %lld KiB from another program's clipboard into an empty note, its "
                    "window %d px wide (its narrowest), to the frame that shows the whole text at its end; "
                    "%d rounds, median [worst]. Goal: at most %.1fx a plain QTextEdit with a text area of "
                    "the same size.\n",
                    NoteSize::kibibytes(limit), NoteWindow::minimumWidth, pasteRounds, pasteGoalRatio);
        paste("paste/log lines", printed("log lines of %d characters", logLineChars), log);
        paste("paste/long lines", "lines as long as the longest paragraph", longLines);
        paste("paste/prose", "prose paragraphs, accents and other scripts", text);
        if (m_area.isValid()) {
            std::printf("  (the note's text area at its narrowest, and the QTextEdit's: %d x %d px)\n",
                        m_area.width(), m_area.height());
        }

        std::printf(
            "\nFormatted paste: Ctrl+V of formatted text as a browser puts it on the clipboard, its "
            "plain form beside it, from another program in a process of its own, into an empty note at "
            "its narrowest, to the frame that shows the text at its end or the refusal in words; %d "
            "rounds, median [worst]. Formatted text past %lld Ki characters is not read. Baseline: the "
            "same text offered as plain text alone. Goal: taken as its plain form at most %.1fx the "
            "baseline, read as formatted text at most %.0f ms longer than the baseline; refused within "
            "%.1fx the baseline's refusal or %.0f ms more than it.\n",
            pasteRounds, qint64(NoteTextView::maxReadHtmlChars / 1024), pasteGoalRatio, readBudgetMs,
            pasteGoalRatio, refusedGoalMs);
        formatted("formatted/within what is read", 120 * 1024, true);
        formatted("formatted/2 MiB", 2 * 1024 * 1024, true);
        formatted("formatted/8 MiB", 8 * 1024 * 1024, true);
        formatted("formatted/16 MiB", 16 * 1024 * 1024, true);
        formatted("formatted/16 MiB without a plain form", 16 * 1024 * 1024, false);

        const qint64 shortText = limit - keysTyped;
        const qint64 shortParagraph = paragraph - keysTyped;
        std::printf("\nTyping: %d keys at the end of a stored note (Ctrl+End first), its window at its "
                    "narrowest, each key to its frame. Goal: every key within one frame (%.1f ms).\n",
                    keysTyped, frameMs);
        type("type/log lines", "log lines at the limit",
             [shortText] { return checked(logLines(shortText), shortText, logLineChars); });
        type("type/long lines", "lines as long as the longest paragraph, at the limit",
             [=] { return checked(paragraphs(shortText, paragraph, shortParagraph), shortText, paragraph); });
        type("type/one paragraph", "one paragraph as long as the longest", [shortParagraph] {
            return checked(paragraphs(shortParagraph, shortParagraph, shortParagraph), shortParagraph,
                           shortParagraph);
        });

        std::printf("\nOpening a stored note at the limit as the menu opens it, to its first frame (goal "
                    "%.0f ms), then Ctrl+End to its frame (goal %.0f ms).\n",
                    openGoalMs, endGoalMs);
        open("open/log lines", "log lines", log);
        open("open/long lines", "lines as long as the longest paragraph", longLines);

        const qint64 largest = largestNoteBytes;
        std::printf("\nOpening the largest notes an export file holds (%lld MiB), to the first frame. Goal: "
                    "%.0f ms.\n",
                    NoteSize::mebibytes(largest), pastLimitGoalMs);
        openPastLimit("past the limit/log lines", "log lines",
                      [largest] { return checked(logLines(largest), largest, logLineChars); });
        openPastLimit("past the limit/one paragraph", "one paragraph",
                      [largest] { return checked(paragraphs(largest, largest, largest), largest, largest); });

        std::printf(
            "\nOpening and closing notes of %lld KiB of short lines, in a note window (opened as the "
            "menu opens it, to its first frame; closed after 3 s, until nothing is left to do) and in "
            "the links editor's pane (selected, to its first frame; another link selected after 3 s, "
            "until nothing is left to do). Baseline: the same bytes in lines of 80 as the editor "
            "stores them. Goal: each at most %.1fx the baseline's + %.0f ms.\n",
            NoteSize::kibibytes(limit), openCloseGoalRatio, openCloseGoalMarginMs);
        openAndClose(limit);
    }

private:
    using MakeText = std::function<QString()>;

    template <class Work> auto onMain(Work work) { return m_watch.onMain(std::move(work)); }

    bool selected(const std::string& name) const
    {
        return m_filter.match(QString::fromStdString(name)).hasMatch();
    }

    // ---- The scenarios ------------------------------------------------------------------

    void paste(const std::string& name, const std::string& label, const MakeText& make)
    {
        if (!selected(name)) {
            return;
        }
        const QString text = make();
        if (!m_clipboard.offer(text.toUtf8())) {
            throw StepFailed("the clipboard could not be owned");
        }
        const std::string goal = printed("the note's paste <= %.1fx the plain QTextEdit's", pasteGoalRatio);
        Samples note;
        Samples plain;
        for (int round = 1; round <= pasteRounds; ++round) {
            const std::string suffix = ", round " + std::to_string(round);
            m_watchdog.begin(name + ", note editor" + suffix, goal);
            note.add(pasteIntoNote(text));
            m_watchdog.begin(name + ", plain QTextEdit" + suffix, goal);
            plain.add(pasteIntoBaseline(text));
            m_watchdog.end();
        }
        const double noteMs = bench::median(note.wall);
        const double plainMs = bench::median(plain.wall);
        const double ratio = plainMs > 0 ? noteMs / plainMs : 0;
        std::printf("  %-46s note %8.1f ms [%8.1f] (main thread %.1f)  QTextEdit %8.1f ms [%8.1f] (main "
                    "thread %.1f)  = %.2fx %s\n",
                    label.c_str(), noteMs, bench::percentile(note.wall, 1), bench::median(note.cpu), plainMs,
                    bench::percentile(plain.wall, 1), bench::median(plain.cpu), ratio,
                    verdict(ratio <= pasteGoalRatio).c_str());
        std::fflush(stdout);
    }

    void formatted(const std::string& name, qint64 markupBytes, bool withPlainForm)
    {
        if (!selected(name)) {
            return;
        }
        QByteArray plain;
        const QByteArray html = browserMarkup(markupBytes, &plain);
        const bool fits = NoteSize::ofText(QString::fromUtf8(plain)).fitsEditor();
        const bool taken = fits && withPlainForm;
        const bool read = html.size() <= NoteTextView::maxReadHtmlChars;
        const std::string goal =
            !taken ? printed("refused within %.1fx the plain text's refusal or %.0f ms more", pasteGoalRatio,
                             refusedGoalMs)
            : read ? printed("<= %.0f ms longer than the plain text's paste", readBudgetMs)
                   : printed("<= %.1fx the plain text's paste", pasteGoalRatio);
        Samples formattedPaste;
        Samples plainPaste;
        for (int round = 1; round <= pasteRounds; ++round) {
            const std::string suffix = ", round " + std::to_string(round);
            m_watchdog.begin(name + ", formatted" + suffix, goal);
            if (!m_otherProgram.offer(withPlainForm ? plain : QByteArray(), html)) {
                throw StepFailed("the clipboard could not be owned");
            }
            formattedPaste.add(pasteFormatted(taken));
            // Without a plain form beside it too: the same text, had it come as plain text.
            m_watchdog.begin(name + ", plain text alone" + suffix, goal);
            if (!m_otherProgram.offer(plain)) {
                throw StepFailed("the clipboard could not be owned");
            }
            plainPaste.add(pasteFormatted(fits));
            m_watchdog.end();
        }
        const double formattedMs = bench::median(formattedPaste.wall);
        const std::string label =
            printed("%lld KiB of markup, %lld KiB of text%s", NoteSize::kibibytes(html.size()),
                    NoteSize::kibibytes(plain.size()), withPlainForm ? "" : ", no plain form");
        std::printf("  %-44s %-8s %8.1f ms [%8.1f] (main thread %.1f)", label.c_str(),
                    taken ? "taken" : "refused", formattedMs, bench::percentile(formattedPaste.wall, 1),
                    bench::median(formattedPaste.cpu));
        const double plainMs = bench::median(plainPaste.wall);
        const double ratio = plainMs > 0 ? formattedMs / plainMs : 0;
        std::printf("  plain text alone %-8s %8.1f ms [%8.1f]  = %.2fx, %+.1f ms ",
                    fits ? "taken" : "refused", plainMs, bench::percentile(plainPaste.wall, 1), ratio,
                    formattedMs - plainMs);
        const bool met = !taken ? ratio <= pasteGoalRatio || formattedMs - plainMs <= refusedGoalMs
                         : read ? formattedMs - plainMs <= readBudgetMs
                                : ratio <= pasteGoalRatio;
        std::printf("%s\n", verdict(met).c_str());
        std::fflush(stdout);
    }

    /// Ctrl+V of what the clipboard holds into a new empty note at its narrowest, to the frame
    /// that shows it whole at the end when `taken`, else the refusal's.
    Figure pasteFormatted(bool taken)
    {
        const StoredNote note = onMain([this] { return m_p.addNote(QString(), false); });
        openNarrowest(note.id);
        const QPointer<NoteTextView> edit =
            onMain([this, id = note.id] { return QPointer<NoteTextView>(m_p.textView(id)); });
        key(bench::x::keys::control, true);
        m_input.sync();
        settle("Ctrl is held");
        const Figure figure = measure(
            "the paste",
            [edit, taken] {
                if (!edit) {
                    return false;
                }
                if (!taken) {
                    return shown(edit->refusalMessage());
                }
                return !edit->document()->isEmpty() && edit->textCursor().atEnd() &&
                       edit->viewport()->rect().intersects(edit->cursorRect());
            },
            [this] { stroke('v', true); });
        settle("the keys are let go");
        if (!taken) {
            onMain([edit] {
                if (edit && edit->refusalMessage()) {
                    edit->refusalMessage()->close();
                }
            });
            settle("the message closes");
        }
        closeNote(note.id);
        return figure;
    }

    Figure pasteIntoNote(const QString& text)
    {
        const StoredNote note = onMain([this] { return m_p.addNote(QString(), false); });
        openNarrowest(note.id);
        const QPointer<QTextEdit> edit =
            onMain([this, id = note.id] { return QPointer<QTextEdit>(m_p.textView(id)); });
        m_area = onMain([edit] { return edit ? edit->viewport()->size() : QSize(); });
        const Figure figure = pasteInto(edit, text);
        closeNote(note.id);
        return figure;
    }

    /// The same paste into a plain QTextEdit whose text area is the size of the note's.
    Figure pasteIntoBaseline(const QString& text)
    {
        const QSize area = m_area;
        const QPointer<QTextEdit> edit = onMain([this, area] {
            m_p.baseline = std::make_unique<QTextEdit>();
            QTextEdit* plain = m_p.baseline.get();
            plain->setObjectName(QStringLiteral("baselineTextEdit"));
            // The note's font: both lay out the same lines.
            plain->setFont(NoteTextView::defaultFont());
            const int frame = 2 * plain->frameWidth();
            plain->resize(area + QSize(frame, frame));
            plain->show();
            plain->activateWindow();
            return QPointer<QTextEdit>(plain);
        });
        settle("the plain QTextEdit opens", [edit] { return typingInto(edit); });
        if (onMain([edit] { return edit->viewport()->size(); }) != area) {
            throw StepFailed("the plain QTextEdit's text area is not the note's size");
        }
        const Figure figure = pasteInto(edit, text);
        onMain([this] { m_p.baseline.reset(); });
        settle("the plain QTextEdit closes");
        return figure;
    }

    Figure pasteInto(const QPointer<QTextEdit>& edit, const QString& text)
    {
        const int chars = int(text.size()) + 1;
        key(bench::x::keys::control, true);
        m_input.sync();
        settle("Ctrl is held");
        const Figure figure = measure(
            "the paste", [edit, chars] { return wholeAtEnd(edit, chars); }, [this] { stroke('v', true); });
        settle("the keys are let go");
        if (!onMain([edit, &text] { return edit && edit->toPlainText() == text; })) {
            throw StepFailed("the pasted text is not the clipboard's");
        }
        return figure;
    }

    void type(const std::string& name, const std::string& label, const MakeText& make)
    {
        if (!selected(name)) {
            return;
        }
        m_watchdog.begin(name, printed("every key <= %.1f ms", frameMs));
        const QString text = make();
        const StoredNote note = onMain([this, text] { return m_p.addNote(text, true); });
        openNarrowest(note.id);
        const QPointer<QTextEdit> edit =
            onMain([this, id = note.id] { return QPointer<QTextEdit>(m_p.textView(id)); });
        if (!edit) {
            throw StepFailed("a note within the limits opened without its editor");
        }
        settle("the note is loaded",
               [edit, chars = note.chars] { return edit && edit->document()->characterCount() == chars; });
        key(bench::x::keys::control, true);
        key(bench::x::keys::end, true);
        key(bench::x::keys::end, false);
        key(bench::x::keys::control, false);
        m_input.sync();
        settle("Ctrl+End", [edit, chars = note.chars] { return wholeAtEnd(edit, chars); });
        Samples keys;
        for (int i = 0; i < keysTyped; ++i) {
            const xcb_keysym_t letter = 'a' + i % 26;
            const int chars = note.chars + i + 1;
            keys.add(measure(
                "a key", [edit, chars] { return wholeAtEnd(edit, chars); },
                [this, letter] { stroke(letter); }));
            std::this_thread::sleep_for(keyPause);
        }
        closeNote(note.id);
        m_watchdog.end();
        const double median = bench::median(keys.wall);
        const double worst = bench::percentile(keys.wall, 1);
        std::printf(
            "  %-54s median %6.1f ms %-6s worst %6.1f ms %-6s (main thread: median %.1f, worst %.1f)\n",
            label.c_str(), median, verdict(median <= frameMs).c_str(), worst,
            verdict(worst <= frameMs).c_str(), bench::median(keys.cpu), bench::percentile(keys.cpu, 1));
        std::fflush(stdout);
    }

    void open(const std::string& name, const std::string& label, const MakeText& make)
    {
        if (!selected(name)) {
            return;
        }
        m_watchdog.begin(name, printed("opening <= %.0f ms, Ctrl+End <= %.0f ms", openGoalMs, endGoalMs));
        const QString text = make();
        const StoredNote note = onMain([this, text] { return m_p.addNote(text, true); });
        const Figure opening = openMeasured(note);
        const QPointer<QTextEdit> edit =
            onMain([this, id = note.id] { return QPointer<QTextEdit>(m_p.textView(id)); });
        if (!edit) {
            throw StepFailed("a note within the limits opened without its editor");
        }
        // Right away, as a user does: what the editor still lays out after its first frame is
        // part of the wait.
        waitFor("the note has the keyboard", [edit] { return typingInto(edit); });
        key(bench::x::keys::control, true);
        const Figure end = measure(
            "Ctrl+End", [edit, chars = note.chars] { return wholeAtEnd(edit, chars); },
            [this] { stroke(bench::x::keys::end, true); });
        settle("the keys are let go");
        closeNote(note.id);
        m_watchdog.end();
        std::printf("  %-40s opening %s %-6s  Ctrl+End %s %s\n", label.c_str(), figureText(opening).c_str(),
                    verdict(opening.wallMs <= openGoalMs).c_str(), figureText(end).c_str(),
                    verdict(end.wallMs <= endGoalMs).c_str());
        std::fflush(stdout);
    }

    void openPastLimit(const std::string& name, const std::string& label, const MakeText& make)
    {
        if (!selected(name)) {
            return;
        }
        m_watchdog.begin(name, printed("opening <= %.0f ms", pastLimitGoalMs));
        const StoredNote note = onMain([this, text = make()] { return m_p.addNote(text, false); });
        const Figure opening = openMeasured(note);
        const bool editor = onMain([this, id = note.id] { return m_p.textView(id) != nullptr; });
        closeNote(note.id);
        m_watchdog.end();
        std::printf("  %-40s opening %s %s%s\n", label.c_str(), figureText(opening).c_str(),
                    verdict(opening.wallMs <= pastLimitGoalMs).c_str(),
                    editor ? " (in the rich-text editor)" : "");
        std::fflush(stdout);
    }

    struct OpenClose
    {
        Figure open;
        Figure close;
        bool editor = false;
    };

    void openAndClose(qint64 bytes)
    {
        struct Shape
        {
            const char* name;
            QString text;
            std::optional<QByteArray> rtf;
        };
        QString letters;
        while (letters.size() + 2 <= bytes) {
            letters += QStringLiteral("x\n");
        }
        const QString emptyLines(bytes, QLatin1Char('\n'));
        const QByteArray pars = "{\\rtf1\\ansi " + QByteArray(bytes, 'x').replace("x", "\\par ") + "}";
        const QString eighty = checked(paragraphs(bytes, 80, 80), bytes, 80);
        const std::vector<Shape> shapes{{"one-letter lines", letters, std::nullopt},
                                        {"empty lines", emptyLines, std::nullopt},
                                        {"empty lines with as many \\par", emptyLines, pars}};
        for (const bool pane : {false, true}) {
            const char* where = pane ? "links editor's pane" : "note window";
            const std::string baseName = std::string("open and close/") + where + "/lines of 80";
            if (std::none_of(shapes.begin(), shapes.end(), [this, where](const Shape& shape) {
                    return selected(std::string("open and close/") + where + "/" + shape.name);
                })) {
                continue;
            }
            if (pane) {
                openSettingsWindow();
            }
            m_watchdog.begin(baseName, "the baseline");
            std::printf("  %s, %-30s", where, "lines of 80 (baseline)");
            const OpenClose base = openClose(
                onMain([this, &eighty] { return m_p.addNote(eighty, true).id; }), pane, baseName,
                [](const OpenClose& opened) { std::printf(" open %s", figureText(opened.open).c_str()); });
            m_watchdog.end();
            std::printf("  close %s\n", figureText(base.close).c_str());
            const double openGoal = openCloseGoalRatio * base.open.wallMs + openCloseGoalMarginMs;
            const double closeGoal = openCloseGoalRatio * base.close.wallMs + openCloseGoalMarginMs;
            for (const Shape& shape : shapes) {
                const std::string name = std::string("open and close/") + where + "/" + shape.name;
                if (!selected(name)) {
                    continue;
                }
                m_watchdog.begin(name, printed("open <= %.0f ms, close <= %.0f ms", openGoal, closeGoal));
                const QUuid id = onMain([this, &shape] { return m_p.addStoredNote(shape.text, shape.rtf); });
                std::printf("  %s, %-30s", where, shape.name);
                const OpenClose figures = openClose(id, pane, name, [openGoal](const OpenClose& opened) {
                    std::printf(" open %s %-6s (goal %.0f)%s", figureText(opened.open).c_str(),
                                verdict(opened.open.wallMs <= openGoal).c_str(), openGoal,
                                opened.editor ? " in the rich-text editor" : " read-only");
                    std::fflush(stdout);
                });
                m_watchdog.end();
                std::printf("  close %s %-6s (goal %.0f)\n", figureText(figures.close).c_str(),
                            verdict(figures.close.wallMs <= closeGoal).c_str(), closeGoal);
                std::fflush(stdout);
            }
            if (pane) {
                onMain([this] { m_p.manager->settingsWindow()->close(); });
                settle("the links editor closes", [this] { return !m_p.manager->settingsWindow(); });
            }
        }
    }

    void openSettingsWindow()
    {
        onMain([this] {
            if (!m_p.store->link(m_placeholder)) {
                m_placeholder = m_p.addStoredNote(QStringLiteral("another link"), std::nullopt);
            }
            m_p.manager->openSettings();
        });
        settle("the links editor opens", [this] {
            const SettingsView* view = m_p.settingsView();
            return view && shown(view->window()) && bench::x::placedAsOnServer(view->window());
        });
    }

    /// The note `id` opened to its first frame, left open a moment as a user reads it, and closed
    /// until nothing is left to do, in a note window or in the links editor's pane; the note
    /// removed after.
    OpenClose openClose(const QUuid& id, bool pane, const std::string& name,
                        const std::function<void(const OpenClose&)>& opened)
    {
        OpenClose figures;
        if (!pane) {
            m_watchdog.at(name + ": the opening");
            figures.open = m_steps.measureFirstFrame(
                "the opening",
                [this, id] {
                    const BriskNoteEditorView* note = m_p.view(id);
                    return note && note->isLoaded() && shown(m_p.window(id));
                },
                [this, id] {
                    onMain([this, id] {
                        if (const LinkItem* stored = m_p.store->link(id)) {
                            m_p.manager->openNoteEditor(*stored);
                        }
                    });
                });
            figures.editor = onMain([this, id] { return m_p.textView(id) != nullptr; });
            opened(figures);
            std::this_thread::sleep_for(readingPause);
            m_watchdog.at(name + ": the close");
            const QPointer<QWidget> window = onMain([this, id] { return QPointer<QWidget>(m_p.window(id)); });
            figures.close = m_steps.measureDone(
                "the close", [window] { return !window; },
                [this, id] {
                    onMain([this, id] {
                        if (NoteWindow* note = m_p.window(id)) {
                            note->close();
                        }
                    });
                });
        } else {
            m_watchdog.at(name + ": the opening");
            figures.open = m_steps.measureFirstFrame(
                "the opening",
                [this, id] {
                    const BriskNoteEditorView* note = m_p.paneEditor(id);
                    return note && note->isLoaded() && note->isVisible() && shown(note->window());
                },
                [this, id] { onMain([this, id] { m_p.select(id); }); });
            const QPointer<BriskNoteEditorView> editor =
                onMain([this, id] { return QPointer<BriskNoteEditorView>(m_p.paneEditor(id)); });
            figures.editor = onMain([editor] { return editor && editor->editor(); });
            opened(figures);
            std::this_thread::sleep_for(readingPause);
            m_watchdog.at(name + ": the close");
            figures.close = m_steps.measureDone(
                "the close", [editor] { return !editor; },
                [this] { onMain([this] { m_p.select(m_placeholder); }); });
        }
        onMain([this, id] { m_p.removeNote(id); });
        return figures;
    }

    // ---- Steps ------------------------------------------------------------------------------

    /// `note` opened as the menu opens it, to its first frame (what the editor goes on to lay
    /// out after it is not part of the figure).
    Figure openMeasured(const StoredNote& note)
    {
        m_watchdog.at("the opening");
        return m_steps.measureFirstFrame(
            "the opening", [this, note] { return m_p.opened(note.id, note.chars); },
            [this, id = note.id] {
                onMain([this, id] {
                    if (const LinkItem* stored = m_p.store->link(id)) {
                        m_p.manager->openNoteEditor(*stored);
                    }
                });
            });
    }

    /// The note opened as the menu opens it, its window brought to its narrowest and its
    /// default height, its text taking the keys.
    void openNarrowest(const QUuid& id)
    {
        onMain([this, id] {
            if (const LinkItem* stored = m_p.store->link(id)) {
                m_p.manager->openNoteEditor(*stored);
            }
            if (NoteWindow* window = m_p.window(id)) {
                window->resize(NoteWindow::minimumWidth, NoteWindow::defaultHeight);
            }
        });
        settle("the note window opens at its narrowest", [this, id] {
            const NoteWindow* window = m_p.window(id);
            return window && window->width() == NoteWindow::minimumWidth &&
                   bench::x::placedAsOnServer(window) && typingInto(m_p.textView(id));
        });
    }

    /// The window closed (the editor saves what it holds) and the note removed.
    void closeNote(const QUuid& id)
    {
        onMain([this, id] {
            if (NoteWindow* window = m_p.window(id)) {
                window->close();
            }
        });
        settle("the note window closes", [this, id] { return !m_p.window(id); });
        onMain([this, id] { m_p.removeNote(id); });
    }

    /// Until `done` holds, asked between the main thread's events (without waiting for it to
    /// have nothing left to do).
    void waitFor(const std::string& step, const std::function<bool()>& done)
    {
        m_watchdog.at(step);
        while (!onMain(done)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void settle(const std::string& step, std::function<bool()> done = {})
    {
        m_watchdog.at(step);
        m_steps.settle(step, std::move(done));
    }

    Figure measure(const std::string& step, std::function<bool()> done, const std::function<void()>& send)
    {
        m_watchdog.at(step);
        return m_steps.measure(step, std::move(done), send);
    }

    void key(xcb_keysym_t keysym, bool down) { m_steps.key(keysym, down); }

    /// A key pressed and let go at once, and Ctrl after it when `control`, as a hand does: held
    /// until a long edit's frame, the server's auto-repeat would make it again.
    void stroke(xcb_keysym_t keysym, bool control = false)
    {
        key(keysym, true);
        key(keysym, false);
        if (control) {
            key(bench::x::keys::control, false);
        }
    }

    bench::x::FrameWatch& m_watch;
    bench::x::Input& m_input;
    bench::x::Steps m_steps;
    bench::x::ClipboardOwner& m_clipboard;
    bench::x::ClipboardOwnerProcess& m_otherProgram;
    Program& m_p;
    bench::x::Watchdog& m_watchdog;
    QRegularExpression m_filter;
    // The note's text area at its narrowest, the baseline's size.
    QSize m_area;
    // A link that the links editor's pane shows while no large note is selected.
    QUuid m_placeholder;
};

/// The scenarios that --benchmark_filter names; all without it.
QRegularExpression filterOf(int argc, char** argv)
{
    const QByteArray option = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith(option)) {
            return QRegularExpression(QString::fromLocal8Bit(argument.mid(option.size())));
        }
    }
    return QRegularExpression(QStringLiteral("."));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "x_note_bench: no temporary folder\n");
        return 1;
    }
    bench::x::useTestDesktop(dir);
    const QRegularExpression filter = filterOf(argc, argv);
    if (!filter.isValid()) {
        std::fprintf(stderr, "x_note_bench: the filter is not a regular expression\n");
        return 1;
    }

    bench::x::Session session;
    if (!bench::x::enterSession(session, "x_note_bench")) {
        return 1;
    }
    bench::x::ClipboardOwnerProcess otherProgram;
    if (QString why; !otherProgram.start(MARBLETRAY_CLIPBOARD_OWNER, session.display(), &why)) {
        std::fprintf(stderr, "x_note_bench: %s\n", qPrintable(why));
        return 1;
    }

    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        Strings::install(app, QLocale(QLocale::English));
        bench::x::FrameWatch watch;
        if (!watch.usable()) {
            std::fprintf(stderr, "x_note_bench: the application is not on X11\n");
            return 1;
        }
        bench::x::Watchdog watchdog(session, dir.path(), watchdogTime);
        auto program = std::make_unique<Program>();
        std::thread player([&] {
            bench::x::Input input;
            bench::x::ClipboardOwner clipboard;
            QString failure;
            if (input.open(session.display(), &failure) && clipboard.start(session.display(), &failure)) {
                try {
                    User(watch, input, clipboard, otherProgram, *program, watchdog, filter).runAll();
                } catch (const StepFailed& failed) {
                    watchdog.end();
                    std::fprintf(stderr, "x_note_bench: %s\n", failed.what());
                    status = 1;
                }
            } else {
                std::fprintf(stderr, "x_note_bench: %s\n", qPrintable(failure));
                status = 1;
            }
            watch.onMain([] { QCoreApplication::exit(0); });
        });
        const int loop = QApplication::exec();
        player.join();
        status = status != 0 ? status : loop;
        // The windows and the store go while the application exists.
        program.reset();
    }
    session.stop();
    return status;
}
