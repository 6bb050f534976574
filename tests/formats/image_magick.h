// Runs ImageMagick's convert for loader tests that check the loaders against
// files another program wrote. The arguments go to convert as they are (no shell).
#pragma once

#include <string>
#include <vector>

#include <glib.h>

namespace QV::Test {

// False (and a note of why) when convert is missing or fails.
inline bool RunConvert(const std::vector<std::string>& args, std::string* why = nullptr)
{
    std::vector<const char*> argv = {"convert"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    gint exit = 0;
    GError* error = nullptr;
    gchar* errors = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, &errors, &exit, &error);
    if (why != nullptr)
        *why = ran ? std::string(errors == nullptr ? "" : errors) : std::string(error->message);
    g_free(errors);
    if (error != nullptr)
        g_error_free(error);
    return ran && g_spawn_check_wait_status(exit, nullptr);
}

} // namespace QV::Test
