// libFuzzer target: the nesting scan of formatted text from outside (HtmlNesting), beside the
// document Qt makes of the same markup. The input is UTF-8 markup. The scan never finds less
// nesting than that document shows where it shows it: quotations and definitions add their
// margins (40 and 30 pixels) along the elements a block lies in, and lists and blocks in lists
// are indented once for each list they lie in. Styles may move margins and indents, so the
// comparison leaves out markup that may hold them. A bound stops the scan only once past it.
#include "formats/html/HtmlNesting.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace marbletray;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "html_nesting: %s\n", what);
        std::abort();
    }
}

QGuiApplication& application()
{
    // Documents need a GUI application; no window is ever shown.
    static int argc = 1;
    static char name[] = "html_nesting_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

/// A document that loads nothing the markup names: a style sheet at a local path may be a
/// device that never ends.
class NothingLoaded final : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

/// How deep the elements of `document` lie at least, by what its blocks show.
int shownNesting(const QTextDocument& document)
{
    int depth = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        depth = std::max({depth, int(std::ceil(format.leftMargin() / 40)), format.indent()});
        if (const QTextList* list = block.textList()) {
            depth = std::max(depth, list->format().indent());
        }
    }
    return depth;
}

/// Whether `html` may style margins or indents: by name, or through escapes and references
/// that a style sheet or a style attribute resolves.
bool mayStyleMargins(const QString& html)
{
    const auto has = [&html](const char* text) {
        return html.contains(QLatin1StringView(text), Qt::CaseInsensitive);
    };
    return has("margin") || has("-qt-") || has("indent") ||
           (has("style") && (html.contains(u'&') || html.contains(u'\\')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    if (size > 8192) {
        return 0;
    }
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const int depth = HtmlNesting::depth(html, INT_MAX);
    check(depth >= 0, "a depth is never negative");
    const int bound = size > 0 ? data[0] % 80 : 0;
    const int bounded = HtmlNesting::depth(html, bound);
    check(depth > bound ? bounded > bound : bounded == depth, "a bound stops the scan only past it");
    if (mayStyleMargins(html)) {
        return 0;
    }
    NothingLoaded document;
    document.setHtml(html);
    check(shownNesting(document) <= depth, "the scan finds the nesting the document shows");
    return 0;
}
