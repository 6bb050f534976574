// Reads a menu file that registration writes (Dolphin's service menus, Nemo's
// actions) as the file managers read it.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace Corvexmenu::Test {

struct KeyFile {
    explicit KeyFile(const std::string& path) : file(g_key_file_new())
    {
        loaded = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr);
    }
    ~KeyFile() { g_key_file_free(file); }
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    std::string Get(const char* group, const char* key) const
    {
        g_autofree char* value = g_key_file_get_string(file, group, key, nullptr);
        return value != nullptr ? value : "(none)";
    }
    // The Exec line's arguments as a launcher reads them: shell-like quoting,
    // then "%%" for '%' (a field code such as "%F" stays).
    std::vector<std::string> Exec(const char* group) const
    {
        g_auto(GStrv) argv = nullptr;
        std::vector<std::string> args;
        if (!g_shell_parse_argv(Get(group, "Exec").c_str(), nullptr, &argv, nullptr))
            return args;
        for (char** arg = argv; *arg != nullptr; ++arg) {
            std::string text = *arg;
            for (size_t at = text.find("%%"); at != std::string::npos; at = text.find("%%", at + 1))
                text.erase(at, 1);
            args.push_back(text);
        }
        return args;
    }

    GKeyFile* file;
    bool loaded = false;
};

} // namespace Corvexmenu::Test
