#include "platform/desktop/GioFailure.h"

#include <gio/gdesktopappinfo.h>

namespace marbletray {

bool runsInTerminal(GAppInfo* app)
{
    return app != nullptr && G_IS_DESKTOP_APP_INFO(app) &&
           g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), G_KEY_FILE_DESKTOP_KEY_TERMINAL);
}

OpenFailure::Cause gioFailureCause(const GError* error, GAppInfo* app)
{
    if (error == nullptr || error->domain != G_IO_ERROR)
        return OpenFailure::Cause::Other;
    switch (error->code) {
    case G_IO_ERROR_NOT_SUPPORTED:
        return OpenFailure::Cause::NoApplication;
    case G_IO_ERROR_NOT_FOUND:
        return OpenFailure::Cause::Gone;
    case G_IO_ERROR_FAILED:
        // GIO says no more than "failed" when it finds no terminal for an entry that needs
        // one; its message is translated, the entry's own key is not.
        return runsInTerminal(app) ? OpenFailure::Cause::NeedsTerminal : OpenFailure::Cause::Other;
    default:
        return OpenFailure::Cause::Other;
    }
}

} // namespace marbletray
