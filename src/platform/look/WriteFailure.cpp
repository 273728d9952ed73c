#include "platform/look/WriteFailure.h"

#include "platform/look/Sentence.h"

namespace marbletray {

QString writeFailureText(const char* key, const QString& path, const FileWriter::Result& written)
{
    if (!written.anothersLink.isEmpty()) {
        // Said as the folder is: one everyone may write, one its group may, or another's. A
        // link of the user's own (or root's) with a second name is said as that: who gave it
        // that name cannot be told.
        const bool secondName = written.anothersLinkHasSecondName;
        const char* said = secondName ? "error.secondNameLink %@" : "error.anothersLink %@";
        switch (written.anothersLinkFolder) {
        case FileWriter::SharedFolder::Everyone:
            break;
        case FileWriter::SharedFolder::Group:
            said =
                secondName ? "error.secondNameLinkInAGroupFolder %@" : "error.anothersLinkInAGroupFolder %@";
            break;
        case FileWriter::SharedFolder::AnothersFolder:
            said = secondName ? "error.secondNameLinkInAnothersFolder %@"
                              : "error.anothersLinkInAnothersFolder %@";
            break;
        }
        return Sentence::text(key, OwnWords(Sentence::text(said, written.anothersLink)));
    }
    if (!written.anothersFile.isEmpty()) {
        return Sentence::text(key, OwnWords(Sentence::text("error.anothersFile %@", written.anothersFile)));
    }
    return Sentence::text(key, QStringLiteral("%1: %2").arg(path, written.reason));
}

} // namespace marbletray
