/*
 * Expands one key list twice: into a table of entries and into one function per key. Each function
 * hands its key, placeholder kind and argument to make, which fills the LocalizedString. A key
 * added to the list thus appears in both.
 */
#include "services/Localizable.h"

namespace marbletray {

const std::vector<Localizable::Entry>& Localizable::entries()
{
#define MARBLETRAY_LOCALIZABLE_ENTRY(name, key, placeholder)                                                 \
    Entry{#name, key, LocalizedString::Placeholder::placeholder},
    // Built at the first call and kept, so the returned reference stays valid.
    static const std::vector<Entry> list{MARBLETRAY_LOCALIZABLE_KEYS(MARBLETRAY_LOCALIZABLE_ENTRY)};
#undef MARBLETRAY_LOCALIZABLE_ENTRY
    return list;
}

LocalizedString Localizable::make(const QString& key, LocalizedString::Placeholder placeholder,
                                  const QVariant& argument)
{
    LocalizedString string;
    string.key = key;
    string.table = QString::fromLatin1(table);
    // Taken anew at every call: a string made earlier keeps the locale it was made with.
    string.locale = QLocale();
    if (placeholder == LocalizedString::Placeholder::Plain) {
        string.defaultValue = key;
    } else {
        // With a placeholder, the default is the placeholder's own text and the argument travels
        // separately; a plain key is its own default.
        string.defaultValue = LocalizedString::placeholderText(placeholder);
        string.args = {argument};
    }
    return string;
}

// Chosen by pasting the placeholder's name: Int32 passes `value`, the generated function's
// parameter, while Plain passes an empty QVariant that make ignores.
#define MARBLETRAY_LOCALIZABLE_ARG_Plain QVariant()
#define MARBLETRAY_LOCALIZABLE_ARG_Text QVariant(value)
#define MARBLETRAY_LOCALIZABLE_ARG_Int32 QVariant(value)
#define MARBLETRAY_LOCALIZABLE_ARG_Int64 QVariant(value)
#define MARBLETRAY_LOCALIZABLE_DEFINE(name, key, placeholder)                                                \
    LocalizedString Localizable::name(MARBLETRAY_LOCALIZABLE_PARAM_##placeholder)                            \
    {                                                                                                        \
        return make(QStringLiteral(key), LocalizedString::Placeholder::placeholder,                          \
                    MARBLETRAY_LOCALIZABLE_ARG_##placeholder);                                               \
    }
MARBLETRAY_LOCALIZABLE_KEYS(MARBLETRAY_LOCALIZABLE_DEFINE)
#undef MARBLETRAY_LOCALIZABLE_DEFINE

} // namespace marbletray
