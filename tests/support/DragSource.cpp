// Another program's editor as a drag source, in its own process:
//
//   DragSource X Y WIDTH HEIGHT lines|paragraph|html|html-alone BYTES [SERVE_AFTER]
//   DragSource clipboard lines|paragraph|html|html-alone BYTES [SERVE_AFTER]
//
// Shows a window at X,Y of WIDTH × HEIGHT holding BYTES bytes of ASCII text: log lines of 84
// bytes, one paragraph, log lines offered as formatted text with their plain form, or as
// formatted text alone. A press and a move over it drag the text (copy or move offered, move
// proposed), as a text editor drags its selection; when the drag is over, a move takes the text
// out of the window, as an editor moving text does. Prints "ready" once shown, then for each drag
// "dragging" once it has the pointer and "dropped <ignore|copy|move|link> kept <bytes of text
// left>" once it ends. With "clipboard", it puts the text on the clipboard instead, as a copy
// does, and prints "ready" once it owns it. Each time a form of the text is asked for, it prints
// "asked <form>". With SERVE_AFTER, it hands its data over only that many seconds after it is
// asked, as a busy program does: it is blocked meanwhile.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

QString logLines(qint64 bytes)
{
    const QString line = QStringLiteral("2026-12-17 12:00:01 INFO service[1234]: request handled in 12 ms ok "
                                        "and the next one")
                             .left(83) +
                         QLatin1Char('\n');
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text += line;
    }
    text.truncate(bytes);
    return text;
}

const char* actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

/// The drag's data, handed over `serveAfter` seconds after each time it is asked for.
class LateData final : public QMimeData
{
public:
    explicit LateData(int serveAfter)
        : m_serveAfter(serveAfter)
    {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        std::printf("asked %s\n", qPrintable(format));
        std::fflush(stdout);
        if (m_serveAfter > 0) {
            QThread::sleep(static_cast<unsigned long>(m_serveAfter));
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    int m_serveAfter;
};

/// The text as it is offered: plain, formatted beside its plain form, or formatted alone.
enum class Offer
{
    Plain,
    Formatted,
    FormattedAlone,
};

QMimeData* offered(const QString& text, Offer offer, int serveAfter)
{
    auto* data = new LateData(serveAfter);
    if (offer != Offer::FormattedAlone) {
        data->setText(text);
    }
    if (offer != Offer::Plain) {
        QString html = text.toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        data->setHtml(QStringLiteral("<p><b>") + html + QStringLiteral("</b></p>"));
    }
    return data;
}

class Source final : public QWidget
{
public:
    Source(QString text, Offer offer, int serveAfter)
        : m_text(std::move(text))
        , m_offer(offer)
        , m_serveAfter(serveAfter)
    {
        setWindowTitle(QStringLiteral("Drag source"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_text.isEmpty() ? Qt::lightGray : Qt::yellow);
        // Painted: the server shows the window, and the pointer can press on it.
        if (!m_shown) {
            m_shown = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_press.isNull() || (event->position().toPoint() - m_press).manhattanLength() < 4) {
            return;
        }
        m_press = QPoint();
        auto* drag = new QDrag(this);
        drag->setMimeData(offered(m_text, m_offer, m_serveAfter));
        // Said from inside the drag's own loop: the pointer is the drag's from then on.
        QTimer::singleShot(0, this, [] {
            std::printf("dragging\n");
            std::fflush(stdout);
        });
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (done == Qt::MoveAction) {
            m_text.clear();
            update();
        }
        std::printf("dropped %s kept %lld\n", actionName(done),
                    static_cast<long long>(m_text.toUtf8().size()));
        std::fflush(stdout);
    }

private:
    QString m_text;
    Offer m_offer;
    int m_serveAfter;
    QPoint m_press;
    bool m_shown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool clipboard = argc > 1 && QByteArray(argv[1]) == "clipboard";
    const int at = clipboard ? 2 : 5;
    if (argc != at + 2 && argc != at + 3) {
        std::fprintf(stderr, "usage: DragSource X Y WIDTH HEIGHT KIND BYTES [SERVE_AFTER]\n"
                             "       DragSource clipboard KIND BYTES [SERVE_AFTER]\n"
                             "KIND: lines, paragraph, html or html-alone\n");
        return 2;
    }
    const QByteArray kind(argv[at]);
    const qint64 bytes = QByteArray(argv[at + 1]).toLongLong();
    const int serveAfter = argc == at + 3 ? QByteArray(argv[at + 2]).toInt() : 0;
    QString text = kind == "paragraph" ? QString(bytes, QLatin1Char('x')) : logLines(bytes);
    const Offer offer = kind == "html"         ? Offer::Formatted
                        : kind == "html-alone" ? Offer::FormattedAlone
                                               : Offer::Plain;
    std::unique_ptr<Source> source;
    if (clipboard) {
        QGuiApplication::clipboard()->setMimeData(offered(text, offer, serveAfter));
        std::printf("ready\n");
        std::fflush(stdout);
    } else {
        source = std::make_unique<Source>(std::move(text), offer, serveAfter);
        source->setGeometry(QByteArray(argv[1]).toInt(), QByteArray(argv[2]).toInt(),
                            QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
        source->show();
    }
    // Ends with its input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
