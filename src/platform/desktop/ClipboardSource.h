#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace marbletray {

/// Where the content of the clipboard is read from: its formats (MIME types) and their data,
/// each read only up to a byte cap.
class ClipboardSource
{
public:
    virtual ~ClipboardSource() = default;

    /// The formats of the current content, in the owner's order.
    virtual QStringList formats() const = 0;
    /// The bytes of `format`; none when it is not offered, cannot be read, or holds more than
    /// `maxBytes` (then `oversized`, when given, gets the size known so far).
    virtual std::optional<QByteArray> data(const QString& format, qint64 maxBytes,
                                           qint64* oversized = nullptr) const = 0;
    /// The plain text of the content, within `maxBytes` of UTF-8 (or the `oversized` size).
    virtual std::optional<QString> text(qint64 maxBytes, qint64* oversized = nullptr) const = 0;

    /// Marks of password managers: content carrying one of these formats is never recorded.
    static QStringList concealedFormats();
    /// The KDE hint format; its value "secret" marks a password.
    static constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";
    /// Whether a password manager marked the current content as secret or transient.
    bool isConcealed() const;
};

} // namespace marbletray
