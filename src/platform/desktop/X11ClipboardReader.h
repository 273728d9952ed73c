#pragma once

#include "platform/Timings.h"
#include "platform/desktop/ClipboardSource.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace marbletray {

/// The X11 clipboard (the CLIPBOARD selection) read over a connection of its own, so that
/// it may run on any thread, and never past a cap: a format whose data is larger than asked
/// is not transferred at all (or given up as soon as an incremental transfer passes the
/// cap). Qt's own clipboard reads every format in full, and only on the main thread.
class X11ClipboardReader final : public ClipboardSource
{
public:
    /// Connects to the X server of `DISPLAY`; each answer of the clipboard's owner is waited
    /// for `timeoutMs` at most.
    explicit X11ClipboardReader(int timeoutMs = Timings::current().clipboardOwnerTimeoutMs);
    ~X11ClipboardReader() override;
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    /// Whether the application's clipboard is X11's (the xcb platform), so that this reader
    /// reads what the application sees.
    static bool available();
    /// Whether the connection works.
    bool isOpen() const;

    /// As Qt names them: "text/plain" for the X text targets, other targets by their names.
    QStringList formats() const override;
    std::optional<QByteArray> data(const QString& format, qint64 maxBytes,
                                   qint64* oversized = nullptr) const override;
    std::optional<QString> text(qint64 maxBytes, qint64* oversized = nullptr) const override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    /// The owner's targets by name, read once.
    mutable std::optional<QHash<QString, quint32>> m_targets;
    mutable QStringList m_order;
    const QHash<QString, quint32>& targets() const;
};

} // namespace marbletray
