/*
 * Decides whether animations are skipped, asking a test override first, then GNOME's setting, then
 * KDE's config file. The override settles the answer either way, while GNOME's setting ends the
 * search only when it turns animations off. The GNOME settings object is made once and kept; the
 * KDE file is looked up on each call that reaches it.
 */
#include "platform/look/Motion.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gio/gio.h>

namespace marbletray::Motion {
namespace {

std::optional<bool> g_reducedForTesting;

// GNOME: org.gnome.desktop.interface enable-animations, when that schema is installed
// (asking GSettings for a schema that is not installed aborts the process).
std::optional<bool> gnomeAnimations()
{
    // A null result is kept as well, so a schema installed while the program runs is not noticed
    // before a restart.
    static GSettings* settings = []() -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema* schema =
            g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (!schema)
            return nullptr;
        // Reading a key its schema lacks aborts the process too.
        const bool hasKey = g_settings_schema_has_key(schema, "enable-animations");
        g_settings_schema_unref(schema);
        return hasKey ? g_settings_new("org.gnome.desktop.interface") : nullptr;
    }();
    if (!settings)
        return std::nullopt;
    return g_settings_get_boolean(settings, "enable-animations") != FALSE;
}

// KDE: an animation speed of "instant" is a duration factor of 0 in kdeglobals.
bool kdeInstant()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("kdeglobals"));
    if (!QFile::exists(path))
        return false;
    QSettings kde(path, QSettings::IniFormat);
    bool ok = false;
    const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    // A missing or non-numeric factor leaves `ok` false and counts as normal speed; "0.5" keeps
    // animations, "0" does not.
    return ok && factor <= 0.0;
}

} // namespace

bool reduced()
{
    if (g_reducedForTesting)
        return *g_reducedForTesting;
    if (const std::optional<bool> animations = gnomeAnimations(); animations && !*animations)
        return true;
    return kdeInstant();
}

int duration(int milliseconds)
{
    return reduced() ? 0 : milliseconds;
}

void setReducedForTesting(std::optional<bool> value)
{
    g_reducedForTesting = value;
}

} // namespace marbletray::Motion
