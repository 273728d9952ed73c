/*
 * Reads the X11 clipboard over a private xcb connection, with an unmapped window that stands as
 * the requestor. A format name is looked up in the owner's target list, fetched once and then
 * kept; the atom found goes through one conversion routine, which asks the owner, waits for its
 * notification and reads the property it wrote, whole or in INCR chunks. Sizes are compared with
 * the caller's cap before a value is read in full. Calls block their thread while they wait. Const
 * methods fill the cached list and advance the request counter without a lock, so a reader serves
 * one thread at a time.
 */
#include "platform/desktop/X11ClipboardReader.h"

#include "platform/Log.h"
#include "platform/Utf8Text.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QList>
#include <QPair>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

#include <poll.h>

namespace marbletray {
namespace {

const Log x11ClipboardLog("Clipboard");

// Frees an xcb reply or event when it goes.
template <typename T> struct SelectionReply
{
    T* p = nullptr;
    explicit SelectionReply(T* reply)
        : p(reply)
    {}
    // Two holders of one pointer would free it twice.
    SelectionReply(const SelectionReply&) = delete;
    SelectionReply& operator=(const SelectionReply&) = delete;
    ~SelectionReply() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Refused means the owner answered but cannot give this target, so another target is worth asking
// for. Failed means no usable answer came: a timeout, a broken connection or a missing reply.
enum class ConversionOutcome
{
    Data,
    Refused,
    Oversized,
    Failed,
};

} // namespace

struct X11ClipboardReader::Connection
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t text = 0;
    // Bounds each wait for the owner, not the whole transfer: with 2000, an incremental transfer
    // that brings a chunk every 1500 ms runs on to its end.
    int timeoutMs = 2000;
    int conversions = 0;

    ~Connection()
    {
        if (!c)
            return;
        if (window)
            xcb_destroy_window(c, window);
        // Needed after a failed connect too: xcb_connect then still returns an object that has to
        // be released.
        xcb_disconnect(c);
    }

    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request itself fails.
    xcb_atom_t atom(const QByteArray& name) const
    {
        SelectionReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    /// The next event that `match` accepts; null at the deadline or when the connection broke.
    xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t*)>& match,
                                 const QDeadlineTimer& deadline) const
    {
        for (;;) {
            // The queue is drained before sleeping, because xcb may have read events off the
            // socket while it waited for a reply, and poll would not wake for those. Events that
            // do not match are dropped for good, so waits must follow the order in which events
            // arrive.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if (match(event))
                    return event;
                std::free(event);
            }
            if (xcb_connection_has_error(c))
                return nullptr;
            const qint64 left = deadline.remainingTime();
            if (left == 0)
                return nullptr;
            // The result is not needed: readiness, timeout and an interrupting signal all lead
            // back to the checks above. A signal 500 ms into a wait of 2000 just starts another of
            // about 1500. A remaining time of -1, a deadline that never expires, makes poll wait
            // without limit.
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&ready, 1, int(left));
        }
    }

    /// The size in bytes of `property` on our window, read without touching it; -1 if unknown.
    qint64 propertySize(xcb_atom_t property) const
    {
        // A read of length 0 returns no data, so bytes_after is the full size. A property that
        // does not exist gives 0, not -1.
        SelectionReply<xcb_get_property_reply_t> size(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        return size ? qint64(size->bytes_after) : -1;
    }

    /// The whole value of `property` (`size` bytes) on our window, deleted once read.
    QByteArray takeProperty(xcb_atom_t property, qint64 size) const
    {
        // The length counts units of four bytes, rounded up: 10 bytes ask for (10 + 3) / 4 = 3
        // units. Rounding down would cut the tail and also keep the property, since the server
        // deletes it only when the read reaches its end.
        SelectionReply<xcb_get_property_reply_t> value(xcb_get_property_reply(
            c,
            xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, quint32((size + 3) / 4)),
            nullptr));
        if (!value)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(value.p)),
                          xcb_get_property_value_length(value.p));
    }

    /// Asks the owner for `target` and reads the answer up to `maxBytes`.
    ConversionOutcome convert(xcb_atom_t target, qint64 maxBytes, QByteArray* out, qint64* oversized)
    {
        // A property of its own for each request: an abandoned transfer cannot write into
        // the next one.
        const xcb_atom_t property = atom("MARBLETRAY_SELECTION_" + QByteArray::number(conversions++));
        if (property == XCB_ATOM_NONE)
            return ConversionOutcome::Failed;
        xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
        // waitFor only reads; a request still in xcb's output buffer would never reach the owner
        // and the wait would run out.
        xcb_flush(c);
        const xcb_window_t requestor = window;
        SelectionReply<xcb_generic_event_t> event(waitFor(
            [requestor](const xcb_generic_event_t* e) {
                // The mask drops the top bit, which marks events sent by another client, as the
                // owner's answer is: 159 becomes 31, XCB_SELECTION_NOTIFY.
                return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                       reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == requestor;
            },
            QDeadlineTimer(timeoutMs)));
        if (!event)
            return ConversionOutcome::Failed;
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.p)->property == XCB_ATOM_NONE)
            return ConversionOutcome::Refused;

        // Reads one unit without deleting, enough to learn the type and the total size: a value of
        // 10 bytes gives 4 here and 6 in bytes_after.
        SelectionReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
        if (!head)
            return ConversionOutcome::Failed;
        if (head->type != incr) {
            const qint64 size = qint64(xcb_get_property_value_length(head.p)) + qint64(head->bytes_after);
            if (size > maxBytes) {
                xcb_delete_property(c, window, property);
                xcb_flush(c);
                *oversized = size;
                return ConversionOutcome::Oversized;
            }
            *out = takeProperty(property, size);
            return ConversionOutcome::Data;
        }

        // An incremental transfer: its first value is a lower bound of the size.
        const qint64 bound = xcb_get_property_value_length(head.p) >= 4
                                 ? qint64(*static_cast<const quint32*>(xcb_get_property_value(head.p)))
                                 : 0;
        if (bound > maxBytes) {
            // The property is left alone: the owner sends nothing until it is deleted.
            *oversized = bound;
            return ConversionOutcome::Oversized;
        }
        // Deleting the INCR property tells the owner to send the first chunk; each later deletion,
        // done by takeProperty, asks for the next.
        xcb_delete_property(c, window, property);
        xcb_flush(c);
        QByteArray all;
        for (;;) {
            SelectionReply<xcb_generic_event_t> notify(waitFor(
                [requestor, property](const xcb_generic_event_t* e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    // Our own deletions raise this event as well, with another state; taking one
                    // for a chunk would read the property before the owner has written it.
                    return p->window == requestor && p->atom == property &&
                           p->state == XCB_PROPERTY_NEW_VALUE;
                },
                QDeadlineTimer(timeoutMs)));
            if (!notify)
                return ConversionOutcome::Failed;
            const qint64 size = propertySize(property);
            if (size < 0)
                return ConversionOutcome::Failed;
            // With a cap of 100 and 60 bytes held, a chunk of 50 reports 110, which is again a
            // lower bound of the full size.
            if (all.size() + size > maxBytes) {
                // Given up before the chunk is taken: the owner waits for a deletion that does
                // not come, and sends nothing more.
                *oversized = all.size() + size;
                return ConversionOutcome::Oversized;
            }
            const QByteArray chunk = takeProperty(property, size);
            xcb_flush(c);
            // A value of zero length is the owner's mark that the transfer is complete.
            if (chunk.isEmpty())
                break;
            all += chunk;
        }
        *out = all;
        return ConversionOutcome::Data;
    }
};

X11ClipboardReader::X11ClipboardReader(int timeoutMs)
    : m_connection(std::make_unique<Connection>())
{
    Connection& x = *m_connection;
    x.timeoutMs = timeoutMs;
    x.c = xcb_connect(nullptr, nullptr);
    // The window stays 0 on this path, so isOpen() is false and the target list comes out empty.
    if (!x.c || xcb_connection_has_error(x.c)) {
        x11ClipboardLog.error("Cannot read the clipboard: no connection to the X server");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    if (!screen)
        return;
    x.window = xcb_generate_id(x.c);
    // Without this mask no property event arrives and incremental transfers time out. The owner's
    // answer to a request needs no mask.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, x.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    x.clipboard = x.atom("CLIPBOARD");
    x.targets = x.atom("TARGETS");
    x.incr = x.atom("INCR");
    x.utf8 = x.atom("UTF8_STRING");
    x.text = x.atom("TEXT");
}

// Defined here, where Connection is complete, as the unique_ptr must be able to delete it.
X11ClipboardReader::~X11ClipboardReader() = default;

bool X11ClipboardReader::available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool X11ClipboardReader::isOpen() const
{
    const Connection& x = *m_connection;
    return x.c && !xcb_connection_has_error(x.c) && x.window && x.clipboard != XCB_ATOM_NONE;
}

const QHash<QString, quint32>& X11ClipboardReader::targets() const
{
    if (m_targets)
        return *m_targets;
    // Set before asking, so a failed query is remembered as an empty list and the owner is not
    // asked again. The list stays that of the first call; a later clipboard owner needs a new
    // reader.
    m_targets.emplace();
    if (!isOpen())
        return *m_targets;
    Connection& x = *m_connection;
    QByteArray list;
    qint64 size = 0;
    if (x.convert(x.targets, 64 * 1024, &list, &size) != ConversionOutcome::Data)
        return *m_targets;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.constData());
    // The division drops an incomplete last atom: 42 bytes give 10.
    const qsizetype count = list.size() / qsizetype(sizeof(xcb_atom_t));
    QList<xcb_get_atom_name_cookie_t> cookies;
    // All the name requests go out before the first reply is read, which costs about one round
    // trip instead of one for each atom.
    for (qsizetype i = 0; i < count; ++i)
        cookies.append(xcb_get_atom_name(x.c, atoms[i]));
    for (qsizetype i = 0; i < count; ++i) {
        SelectionReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(x.c, cookies[i], nullptr));
        if (!reply || atoms[i] == XCB_ATOM_NONE)
            continue;
        const QString name =
            QString::fromLatin1(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p));
        m_targets->insert(name, atoms[i]);
        // The hash has no order of its own; this list keeps the owner's.
        m_order.append(name);
    }
    return *m_targets;
}

QStringList X11ClipboardReader::formats() const
{
    // Fills m_targets and m_order, which the loop below relies on.
    targets();
    const Connection& x = *m_connection;
    QStringList names;
    for (const QString& name : m_order) {
        const xcb_atom_t atom = m_targets->value(name);
        QString format = name;
        // The names Qt gives the X text and image targets.
        if (atom == XCB_ATOM_STRING || atom == x.utf8 || atom == x.text)
            format = QStringLiteral("text/plain");
        else if (atom == XCB_ATOM_PIXMAP)
            format = QStringLiteral("image/ppm");
        // Several targets may share one name: UTF8_STRING, STRING and image/png give text/plain
        // and image/png.
        if (!names.contains(format))
            names.append(format);
    }
    return names;
}

std::optional<QByteArray> X11ClipboardReader::data(const QString& format, qint64 maxBytes,
                                                   qint64* oversized) const
{
    // This name stands for several targets, so text() picks one. The cap applies to the bytes
    // transferred, not to the UTF-8 made from them.
    if (format == QLatin1String("text/plain")) {
        std::optional<QString> plain = text(maxBytes, oversized);
        return plain ? std::optional<QByteArray>(plain->toUtf8()) : std::nullopt;
    }
    const auto it = targets().constFind(format);
    if (it == targets().cend())
        return std::nullopt;
    QByteArray bytes;
    qint64 size = 0;
    switch (m_connection->convert(it.value(), maxBytes, &bytes, &size)) {
    case ConversionOutcome::Data:
        return bytes;
    case ConversionOutcome::Oversized:
        // Written only in this case: a caller that sets it to a known value first can tell data
        // over the cap from data that is absent.
        if (oversized)
            *oversized = size;
        return std::nullopt;
    case ConversionOutcome::Refused:
    case ConversionOutcome::Failed:
        break;
    }
    return std::nullopt;
}

std::optional<QString> X11ClipboardReader::text(qint64 maxBytes, qint64* oversized) const
{
    const QHash<QString, quint32>& offered = targets();
    // UTF-8 first, as Qt asks.
    const std::pair<QString, bool> candidates[] = {
        {QStringLiteral("UTF8_STRING"), true}, {QStringLiteral("text/plain;charset=utf-8"), true},
        {QStringLiteral("text/plain"), true},  {QStringLiteral("STRING"), false},
        {QStringLiteral("TEXT"), false},
    };
    for (const auto& [name, utf8] : candidates) {
        const auto it = offered.constFind(name);
        if (it == offered.cend())
            continue;
        QByteArray bytes;
        qint64 size = 0;
        // Only a refusal moves on to the next candidate; every other outcome ends the search.
        // Empty data counts as an answer and gives an empty string, not nullopt.
        switch (m_connection->convert(it.value(), maxBytes, &bytes, &size)) {
        case ConversionOutcome::Data:
            return utf8 ? Utf8Text::decode(bytes) : QString::fromLatin1(bytes);
        case ConversionOutcome::Oversized:
            if (oversized)
                *oversized = size;
            return std::nullopt;
        case ConversionOutcome::Failed:
            // An owner that does not answer is not asked again.
            return std::nullopt;
        case ConversionOutcome::Refused:
            break;
        }
    }
    return std::nullopt;
}

} // namespace marbletray
