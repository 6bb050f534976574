// A desktop without a usable browser, for one test: the only program for web
// addresses and web pages is one that runs in a terminal, and no terminal can
// be found (PATH names an empty folder), as on a system whose only browser is
// a text-mode one. GIO then refuses every launch with its own reason. GLib
// reads the XDG folders once per process, so it serves a test that is the
// first of its process to launch anything (ctest runs each test alone).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"

namespace QV::Test {

class BrowserNeedingATerminal {
public:
    BrowserNeedingATerminal()
    {
        std::filesystem::create_directories(m_folder.Native("data/applications"));
        std::filesystem::create_directories(m_folder.Native("config"));
        std::filesystem::create_directories(m_folder.Native("bin"));
        // An absolute program: GIO drops an entry whose program is not on the PATH.
        std::ofstream(m_folder.Native("data/applications/qv-text-browser.desktop"))
            << "[Desktop Entry]\nType=Application\nName=Text browser\nExec=/bin/true %u\nTerminal=true\n"
               "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
        std::ofstream(m_folder.Native("config/mimeapps.list"))
            << "[Default Applications]\ntext/html=qv-text-browser.desktop\n"
               "x-scheme-handler/http=qv-text-browser.desktop\nx-scheme-handler/https=qv-text-browser.desktop\n";
        // The system's folders stay in the list: they hold the content-type database.
        const char* systemData = std::getenv("XDG_DATA_DIRS");
        m_dataDirs.emplace("XDG_DATA_DIRS",
                           m_folder.Native("data") + ":" + (systemData ? systemData : "/usr/local/share:/usr/share"));
    }

    // A page of the folder, written on first use.
    std::string Page() const
    {
        const std::string page = m_folder.Native("index.html");
        std::ofstream(page) << "<html><body>help</body></html>";
        return page;
    }

private:
    TempFolder m_folder;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_folder.Native("data")};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_folder.Native("config")};
    ScopedEnv m_configDirs{"XDG_CONFIG_DIRS", m_folder.Native("config")};
    ScopedEnv m_path{"PATH", m_folder.Native("bin")};
    std::optional<ScopedEnv> m_dataDirs;
};

} // namespace QV::Test
