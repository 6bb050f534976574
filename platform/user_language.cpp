/*
 * Turns GLib's ordered list of locale names into plain wide names, keeping the first of any that
 * become equal.
 */
#include "platform/user_language.h"

#include <algorithm>

#include <glib.h>

#include "platform/text.h"

namespace QV::Platform {

std::vector<std::wstring> GetUserLanguageNames()
{
    std::vector<std::wstring> names;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
        std::string plain = *name;
        // Without a suffix find_first_of gives npos and substr keeps the whole name, so
        // "de_DE.UTF-8" and "de_DE" both give "de_DE".
        plain = plain.substr(0, plain.find_first_of(".@"));
        if (plain.empty() || plain == "C" || plain == "POSIX")
            continue;
        std::wstring wide = Utf8ToWide(plain);
        if (std::find(names.begin(), names.end(), wide) == names.end())
            names.push_back(std::move(wide));
    }
    return names;
}

} // namespace QV::Platform
