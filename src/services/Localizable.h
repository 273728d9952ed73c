#pragma once

#include "services/LocalizableKeys.h"
#include "services/LocalizedString.h"

#include <QVariant>

#include <vector>

namespace marbletray {

/// The typed accessors of the "Localizable" string table, generated from the catalogue
/// list: one per key, named after it ("sync.removed %lld" gives `syncRemoved(qint64)`).
/// Each call makes a new `LocalizedString` for the current locale; the catalogue holds
/// keys, never texts.
class Localizable final
{
public:
    Localizable() = delete;

    static constexpr const char* table = "Localizable";

    struct Entry
    {
        const char* name;
        const char* key;
        LocalizedString::Placeholder placeholder;
    };

    /// The catalogue list, in key order.
    static const std::vector<Entry>& entries();

    /// The string of `key`: its default is the key, or `placeholder` alone with `argument`.
    static LocalizedString make(const QString& key, LocalizedString::Placeholder placeholder,
                                const QVariant& argument = {});

#define MARBLETRAY_LOCALIZABLE_PARAM_Plain
#define MARBLETRAY_LOCALIZABLE_PARAM_Text const QString& value
#define MARBLETRAY_LOCALIZABLE_PARAM_Int32 qint32 value
#define MARBLETRAY_LOCALIZABLE_PARAM_Int64 qint64 value
#define MARBLETRAY_LOCALIZABLE_DECLARE(name, key, placeholder)                                               \
    static LocalizedString name(MARBLETRAY_LOCALIZABLE_PARAM_##placeholder);
    MARBLETRAY_LOCALIZABLE_KEYS(MARBLETRAY_LOCALIZABLE_DECLARE)
#undef MARBLETRAY_LOCALIZABLE_DECLARE
};

} // namespace marbletray
