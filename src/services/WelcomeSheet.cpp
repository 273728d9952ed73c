/*
 * Grants the first call and refuses later ones by storing a flag in the settings and reading it
 * back.
 */
#include "services/WelcomeSheet.h"

#include "platform/settings/Defaults.h"

namespace marbletray {
namespace WelcomeSheet {

bool claimFirstShowing(Defaults& defaults)
{
    const QString key = QString::fromLatin1(hasLaunchedBeforeKey);
    if (defaults.boolValue(key).value_or(false))
        return false;
    defaults.setValue(key, true);
    return true;
}

} // namespace WelcomeSheet
} // namespace marbletray
