// A home folder of the test program's own, with a known documents folder, in
// place before GLib first reads the user's folders: GLib reads HOME and
// XDG_CONFIG_HOME once per process, so a test cannot change them later and
// tests run in one process would see whichever came first. A test program
// registers one TemporaryHome at start-up (see home_environment_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/file_fixtures.h"

namespace QV::Test {

class TemporaryHome : public ::testing::Environment {
public:
    // Made while the program's statics are made, before main and GLib run.
    // The folders are made only when the tests run (not when ctest lists them).
    TemporaryHome()
    {
        HomePath() = std::filesystem::temp_directory_path() / ("qvhome-" + std::to_string(::getpid()));
        setenv("HOME", HomePath().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (HomePath() / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (HomePath() / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (HomePath() / ".local/share").c_str(), 1);
        // What the program's own statics make there at start-up (the crash
        // folder) is made also when the tests are only listed, which the
        // build does after each link, and SetUp and TearDown never run then.
        OwnerProcess() = ::getpid();
        std::atexit(RemoveAtExit);
    }
    void SetUp() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(HomePath(), ignored);  // left by an earlier process of this number
        std::filesystem::create_directories(HomePath() / ".config");
        std::filesystem::permissions(HomePath(), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(Documents());
        WriteText(UserDirsFile(), UserDirs(Documents()));
        // GLib keeps what it reads first, whatever later tests set: read now.
        g_reload_user_special_dirs_cache();
        const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        if (documents == nullptr || Documents() != documents) {
            // A failure here would only make GoogleTest skip every test.
            std::fprintf(stderr, "GLib does not see the test program's temporary home %s\n", HomePath().c_str());
            std::_Exit(EXIT_FAILURE);
        }
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(HomePath(), ignored);
    }

    static const std::filesystem::path& Home() { return HomePath(); }
    // The documents folder the user's folder settings name.
    static std::filesystem::path Documents() { return HomePath() / "Documents"; }
    static std::filesystem::path UserDirsFile() { return HomePath() / ".config" / "user-dirs.dirs"; }
    static std::string UserDirs(const std::filesystem::path& documents)
    {
        return "XDG_DOCUMENTS_DIR=\"" + documents.string() + "\"\n";
    }

private:
    static void RemoveAtExit()
    {
        // Not from a child forked by a test, whose exit would take the
        // folder from under its parent's tests.
        if (::getpid() != OwnerProcess())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(HomePath(), ignored);
    }
    static pid_t& OwnerProcess()
    {
        static pid_t owner = 0;
        return owner;
    }
    // Not a static member: this is made during the statics' start-up, maybe
    // before such a member would be.
    static std::filesystem::path& HomePath()
    {
        static std::filesystem::path home;
        return home;
    }
};

// Names another documents folder in the user's folder settings for one test,
// and the home's own again after it. GLib reads the settings again from where
// XDG_CONFIG_HOME says at that moment (a test's own settings folder, too).
class ScopedDocumentsFolder {
public:
    explicit ScopedDocumentsFolder(const std::filesystem::path& documents) : m_file(SettingsFile())
    {
        Write(documents);
        const char* seen = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        EXPECT_STREQ(seen, documents.c_str()) << "GLib did not read the user's folder settings again";
    }
    ~ScopedDocumentsFolder() { Write(TemporaryHome::Documents()); }
    ScopedDocumentsFolder(const ScopedDocumentsFolder&) = delete;
    ScopedDocumentsFolder& operator=(const ScopedDocumentsFolder&) = delete;

private:
    static std::filesystem::path SettingsFile()
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        return (config != nullptr ? std::filesystem::path(config) : TemporaryHome::Home() / ".config") / "user-dirs.dirs";
    }
    void Write(const std::filesystem::path& documents)
    {
        std::filesystem::create_directories(m_file.parent_path());
        WriteText(m_file, TemporaryHome::UserDirs(documents));
        g_reload_user_special_dirs_cache();
    }

    std::filesystem::path m_file;
};

} // namespace QV::Test
