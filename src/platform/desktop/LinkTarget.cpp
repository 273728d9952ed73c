#include "platform/desktop/LinkTarget.h"

#include "platform/desktop/GLibPointers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gio/gio.h>

#include <sys/stat.h>

namespace marbletray {
namespace {

LinkTarget refusedTarget(const QString& reason)
{
    LinkTarget target;
    target.reason = reason;
    return target;
}

bool contentIsA(const QString& type, const char* parent)
{
    return g_content_type_is_a(type.toUtf8().constData(), parent);
}

// Types that other loaders run when their default application opens them.
constexpr const char* runByHandler[] = {
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
};

// Addresses that run code in whatever opens them.
constexpr const char* scriptSchemes[] = {"javascript", "vbscript", "data", "livescript", "jscript"};

} // namespace

LinkTarget::Program LinkTarget::programKind(const QString& path, const QString& contentType, bool executable)
{
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) ||
        contentIsA(contentType, "application/x-desktop"))
        return Program::DesktopEntry;
    if (executable) {
        // With the execute permission, anything the system could start is a program; only a
        // type known to be data (a document on a disk that marks every file executable) is not.
        const QByteArray type = contentType.toUtf8();
        const bool unknown = contentType.isEmpty() || g_content_type_is_unknown(type.constData()) ||
                             contentType == QLatin1String("application/octet-stream");
        if (unknown || g_content_type_can_be_executable(type.constData()) ||
            contentIsA(contentType, "application/x-sharedlib"))
            return Program::Executable;
    }
    if (contentIsA(contentType, "application/x-executable") && !contentIsA(contentType, "text/plain"))
        return Program::ByHandler;
    for (const char* type : runByHandler) {
        if (contentIsA(contentType, type))
            return Program::ByHandler;
    }
    return Program::None;
}

LinkTarget LinkTarget::ofFile(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return refusedTarget(QStringLiteral("not an absolute path"));
    // The system ends a path at its first NUL: it would open the file named by what comes before.
    if (path.contains(QChar(u'\0')))
        return refusedTarget(QStringLiteral("a NUL character in the path"));
    LinkTarget target;
    target.path = QDir::cleanPath(path);
    target.url = QUrl::fromLocalFile(target.path);
    const QByteArray native = QFile::encodeName(target.path);
    struct stat info
    {};
    if (::stat(native.constData(), &info) != 0)
        return refusedTarget(QStringLiteral("not found"));
    if (S_ISDIR(info.st_mode)) {
        target.kind = Kind::Folder;
        return target;
    }
    QString contentType;
    GObjectPtr<GFile> file(g_file_new_for_path(native.constData()));
    GObjectPtr<GFileInfo> fileInfo(g_file_query_info(file.p, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                     G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (fileInfo) {
        if (const char* type = g_file_info_get_content_type(fileInfo.p))
            contentType = QString::fromUtf8(type);
    }
    const bool executable = S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    target.program = programKind(target.path, contentType, executable);
    target.kind = target.program == Program::None ? Kind::Document : Kind::Program;
    return target;
}

LinkTarget LinkTarget::ofAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refusedTarget(QStringLiteral("empty address"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return refusedTarget(QStringLiteral("not a valid address"));
    // Without a scheme the text is no address: handed over, a word like "--help" or "-e"
    // would reach the handler as an option.
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || url.isRelative())
        return refusedTarget(QStringLiteral("no scheme"));
    for (const char* script : scriptSchemes) {
        if (scheme == QLatin1String(script))
            return refusedTarget(QStringLiteral("a %1: address runs code").arg(scheme));
    }
    LinkTarget target;
    target.url = url;
    if (url.isLocalFile()) {
        if (!url.host().isEmpty())
            return refusedTarget(QStringLiteral("a file address on another host"));
        target.kind = Kind::LocalFile;
        target.path = url.toLocalFile();
        return target;
    }
    target.kind = Kind::Address;
    return target;
}

} // namespace marbletray
