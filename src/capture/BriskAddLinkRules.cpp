// The capture rules of the brisk-add view: kinds, accepted addresses, tilde expansion and
// names.
#include "capture/BriskAddLinkView.h"

#include <QDir>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace marbletray {

// The scheme alone decides: text without one is refused, and so is a host and port such as
// "localhost:8080", because "localhost" is then read as the scheme.
bool BriskAddLinkView::isAcceptedAddress(const QString& text)
{
    static const QStringList accepted{QStringLiteral("http"), QStringLiteral("https"),  QStringLiteral("ftp"),
                                      QStringLiteral("ftps"), QStringLiteral("mailto"), QStringLiteral("tel"),
                                      QStringLiteral("file"), QStringLiteral("smb"),    QStringLiteral("afp"),
                                      QStringLiteral("nfs"),  QStringLiteral("vnc")};
    // Tolerant parsing mends small slips such as a space in the address. Bare text like "readme"
    // still parses, as a relative URL, so the empty scheme has to be tested apart from validity.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    return accepted.contains(url.scheme().toLower());
}

bool BriskAddLinkView::isPathText(const QString& text)
{
    return text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~'));
}

QString BriskAddLinkView::expandTilde(const QString& text)
{
    if (!text.startsWith(QLatin1Char('~'))) {
        return text;
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // For "~guest/docs" the slash is at 6, so the user is the 5 characters "guest" and the rest is
    // "/docs". With no slash, the length -1 takes everything after the tilde.
    const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : text.mid(slash);
    if (user.isEmpty()) {
        return QDir::homePath() + rest;
    }
    // "~user": that user's home folder from the user database; an unknown user stays as typed.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const QByteArray name = user.toLocal8Bit();
    // An unknown user gives a return of 0 with a null result, so both are tested. The strings in
    // the entry point into the buffer, which must outlive the copy made below.
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir) {
        return text;
    }
    return QString::fromLocal8Bit(found->pw_dir) + rest;
}

QString BriskAddLinkView::nameWithoutExtension(const QString& name)
{
    // The last grapheme that is a lone dot, not leading (".bashrc" has no extension) and not
    // trailing (no empty extension).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype dot = -1;
    qsizetype start = 0;
    // Stepping by grapheme passes over a dot that carries a combining mark, since that cluster is
    // longer than one unit. In "archive.tar.gz" the last dot found is at 11, which leaves
    // "archive.tar".
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end - start == 1 && name.at(start) == QLatin1Char('.')) {
            dot = start;
        }
        start = end;
    }
    // Covers no dot (-1), a leading dot (0) and a final one: "notes." has its dot at 5, the last
    // index, and stays whole.
    if (dot <= 0 || dot == name.size() - 1) {
        return name;
    }
    return name.left(dot);
}

QString BriskAddLinkView::lastPathComponent(const QString& path)
{
    QString trimmed = path;
    // Stops at one character so that "/" survives; its component is then empty and the path itself
    // is returned.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString component = trimmed.mid(slash + 1);
    return component.isEmpty() ? trimmed : component;
}

QString BriskAddLinkView::iconNameFor(LinkType type)
{
    switch (type) {
    case LinkType::File:
        return QStringLiteral("doc.fill");
    case LinkType::Folder:
    case LinkType::Group:
        return QStringLiteral("folder.fill");
    case LinkType::Url:
        return QStringLiteral("globe");
    case LinkType::Note:
        return QStringLiteral("note.text");
    }
    // Reached by a value that no case handles. With no default in the switch, the compiler can
    // warn about a kind that was added but not handled.
    return QStringLiteral("globe");
}

} // namespace marbletray
