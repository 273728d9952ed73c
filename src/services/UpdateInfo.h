#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

namespace marbletray {

/// One release as the update feed announces it.
struct UpdateInfo
{
    QString version;                    ///< dotted numbers such as "1.4.2", as published
    QString build;                      ///< the build number, a decimal integer written as a string
    QUrl url;                           ///< the release page, absolute https
    std::optional<QString> releaseDate; ///< free text; carried, never read

    bool operator==(const UpdateInfo&) const = default;

    /// The most characters a version or build of the feed may have: they are shown to the user.
    static constexpr qsizetype maxVersionLength = 64;

    /// Decodes the feed document: one JSON object with the strings "version", "build" and
    /// "url", and "releaseDate" (string, null or absent); other keys are ignored. Strict: a
    /// value of another type, a version or build longer than `maxVersionLength`, or a `url`
    /// that is not absolute https without user info fails, with `error` saying why.
    static std::optional<UpdateInfo> decode(const QByteArray& body, QString& error);
};

} // namespace marbletray

Q_DECLARE_METATYPE(marbletray::UpdateInfo)
