// Another program owning the clipboard, in a process of its own: bench::x::ClipboardOwner
// (XBench.h) run alone on the X server that DISPLAY names, told on its input what to offer
// (bench::x::ClipboardOwnerProcess starts it).
//   x_clipboard_owner
// Prints "ready" once connected. A line "offer TEXT_BYTES HTML_BYTES" followed by that many
// bytes of text and of formatted text makes it own the clipboard with them (an empty text
// beside formatted text is not offered), answered "owned" or "failed". It ends, letting the
// clipboard go, at the end of its input.

#include "XBench.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

bool readExactly(QByteArray* into, qsizetype bytes)
{
    into->resize(bytes);
    for (qsizetype done = 0; done < bytes;) {
        const ssize_t n = ::read(STDIN_FILENO, into->data() + done, size_t(bytes - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

bool readLine(std::string* line)
{
    line->clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line->push_back(c);
    }
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main()
{
    const QByteArray display = qgetenv("DISPLAY");
    marbletray::bench::x::ClipboardOwner owner;
    QString why;
    if (display.isEmpty() || !owner.start(display, &why)) {
        std::fprintf(stderr, "x_clipboard_owner: %s\n", display.isEmpty() ? "no DISPLAY" : qPrintable(why));
        return 1;
    }
    say("ready");
    std::string line;
    while (readLine(&line)) {
        long long textBytes = -1;
        long long htmlBytes = -1;
        QByteArray text;
        QByteArray html;
        if (std::sscanf(line.c_str(), "offer %lld %lld", &textBytes, &htmlBytes) != 2 || textBytes < 0 ||
            htmlBytes < 0 || !readExactly(&text, textBytes) || !readExactly(&html, htmlBytes)) {
            say("failed");
            return 1;
        }
        say(owner.offer(text, html) ? "owned" : "failed");
    }
    return 0;
}
