// An application a user copies from, for the clipboard tests on the private X server: it
// puts the text it is given on the clipboard, says "ready" once it owns the clipboard, and
// serves the text to whoever asks until it is terminated.
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ClipboardOwner <text>\n");
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(args.at(1));
    if (!clipboard->ownsClipboard()) {
        std::fprintf(stderr, "ClipboardOwner: the clipboard could not be taken\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
