#pragma once

#include "platform/desktop/ClipboardSource.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace marbletray {

/// The desktop clipboard (the general pasteboard): its formats and data, replacing its
/// content, and a change counter of our own, bumped whenever the platform reports a change
/// and when `poll()` notices one the platform did not report. Main thread only. Qt reads a
/// format in full before the cap can apply: where the clipboard is X11's, large contents are
/// read by `X11ClipboardReader` instead.
class Clipboard final : public QObject, public ClipboardSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Clipboard)

public:
    /// The clipboard of the running GUI application.
    static Clipboard& system();
    explicit Clipboard(QObject* parent = nullptr);

    /// Our own counter: it moves on every change of the clipboard's content.
    qint64 changeCount() const { return m_changeCount; }
    /// The formats (MIME types) of the current content, in the owner's order.
    QStringList formats() const override;
    bool hasFormat(const QString& format) const;
    /// The bytes of one format (read in full; empty when absent).
    QByteArray data(const QString& format) const;
    std::optional<QByteArray> data(const QString& format, qint64 maxBytes,
                                   qint64* oversized = nullptr) const override;
    /// The plain text of the content, or none when it has none.
    std::optional<QString> text() const;
    std::optional<QString> text(qint64 maxBytes, qint64* oversized = nullptr) const override;
    /// Replaces the content (takes ownership of `data`).
    void setMimeData(QMimeData* data);
    /// Looks for a change the platform did not report (some compositors tell background
    /// clients nothing) by comparing the offered formats; bumps the counter when they differ.
    void poll();
    /// Whether the platform reports every change of the clipboard at once, so `changed` is
    /// enough: X11 (through XFixes, also under XWayland) and an in-process clipboard. A
    /// native Wayland client without the focus hears of no change: there a poll must look.
    bool reportsChanges() const { return m_reportsChanges; }
    /// Overrides what the platform is said to do; for tests.
    void setReportsChangesForTesting(bool reports) { m_reportsChanges = reports; }

Q_SIGNALS:
    /// The content changed; `changeCount()` has moved.
    void changed();

private:
    void bump();

    qint64 m_changeCount = 0;
    QStringList m_lastFormats;
    bool m_reportsChanges = true;
};

} // namespace marbletray
