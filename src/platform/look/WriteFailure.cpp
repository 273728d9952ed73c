#include "platform/look/WriteFailure.h"

#include "platform/look/Sentence.h"

namespace marbletray {

QString writeFailureText(const char* key, const QString& path, const FileWriter::Result& written)
{
    if (!written.anothersLink.isEmpty()) {
        return Sentence::text(key, OwnWords(Sentence::text("error.anothersLink %@", written.anothersLink)));
    }
    return Sentence::text(key, QStringLiteral("%1: %2").arg(path, written.reason));
}

} // namespace marbletray
