// The launch-at-login entry's Exec line as the program reads it back (to follow an
// installation): whatever the bytes, a program found is one that, written again, reads back
// the same; replacing it changes that one line alone and names the new program.
#include "platform/desktop/Autostart.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "autostart_exec: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using marbletray::Autostart;
    const QByteArray entry(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString moved = QStringLiteral("/new \"place\"/100%/marbletray");
    const std::optional<QString> program = Autostart::programOf(entry);
    const std::optional<QByteArray> replaced = Autostart::withExec(entry, {moved});
    if (program.has_value() != replaced.has_value())
        fail("a program was found but not replaced, or the other way round");
    if (!program)
        return 0;
    const QByteArray again = "[Desktop Entry]\nExec=" + Autostart::execValue({*program}).toUtf8() + '\n';
    if (Autostart::programOf(again) != program)
        fail("the program found does not read back the same once written");
    if (Autostart::programOf(*replaced) != moved)
        fail("the replaced entry does not name the new program");
    const QList<QByteArray> before = entry.split('\n');
    const QList<QByteArray> after = replaced->split('\n');
    if (before.size() != after.size())
        fail("the replacement changed the number of lines");
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before.at(i) != after.at(i) ? 1 : 0;
    if (changed > 1)
        fail("the replacement changed more than the Exec line");
    return 0;
}
