// SANE with its "test" backend alone (a configuration folder whose dll.conf
// lists only it) for as long as the object lives, and the same scans taken by
// SANE's own front end, scanimage, as PNM files to compare with. The test
// backend's default picture is solid black, so scans choose its colour pattern.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <glib.h>

#include "base/file_fixtures.h"
#include "platform/sane_link.h"

namespace QV::Test {

// The options every test scan starts from: a small area of the colour pattern.
inline const std::vector<std::string> kSmallColourPattern = {"--test-picture", "Color pattern", "-x", "20", "-y", "15",
                                                              "--resolution", "50"};

// A PNM file's header and its samples.
struct PnmFile {
    char kind = 0;  // '4' bitmap (1 is black), '5' grey, '6' colour
    int width = 0;
    int height = 0;
    int maxValue = 1;
    std::vector<uint8_t> data;
};

inline std::optional<PnmFile> ReadPnm(const std::string& bytes)
{
    std::istringstream in(bytes);
    PnmFile file;
    std::string magic;
    in >> magic;
    if (magic.size() != 2 || magic[0] != 'P')
        return std::nullopt;
    file.kind = magic[1];
    const auto number = [&in](int& value) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> value;
    };
    number(file.width);
    number(file.height);
    if (file.kind != '4')
        number(file.maxValue);
    in.get();
    file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return file;
}

inline std::optional<PnmFile> ReadPnmFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return in ? ReadPnm(bytes.str()) : std::nullopt;
}

// Puts the folder of the tests' own backend (sane_fault_backend.cpp) first in
// LD_LIBRARY_PATH, where SANE's dll backend looks for backends.
void FindSaneFaultBackend();

// The stand-in for the scanner helper that halts in the middle of a read's
// answer (sane_halting_helper.cpp).
std::string SaneHaltingHelperPath();

// The helper every SANE session started while this lives runs: the stand-in
// that halts, whose one device is "halting"; the program's own helper after.
class UseSaneHaltingHelper {
public:
    UseSaneHaltingHelper() { Platform::SetSaneHelper(SaneHaltingHelperPath()); }
    ~UseSaneHaltingHelper() { Platform::SetSaneHelper(""); }
    UseSaneHaltingHelper(const UseSaneHaltingHelper&) = delete;
    UseSaneHaltingHelper& operator=(const UseSaneHaltingHelper&) = delete;
};

class SaneTestBackend {
public:
    SaneTestBackend() { ListBackends("test\n"); }
    ~SaneTestBackend() { ListBackends("test\n"); }
    SaneTestBackend(const SaneTestBackend&) = delete;
    SaneTestBackend& operator=(const SaneTestBackend&) = delete;

    // No backend at all: the next start of SANE finds no device.
    void ListNoBackend() { ListBackends(""); }

    // The tests' own backend alone, whose devices "qvfault:stall" and
    // "qvfault:overflow" fail (sane_fault_backend.cpp).
    void ListFaultBackend()
    {
        FindSaneFaultBackend();
        ListBackends("qvfault\n");
    }

    // scanimage's scan of the test backend's first device with these options
    // (PNM, 16-bit samples big-endian); nothing when it is missing or fails.
    //
    // The test backend ends a scan by cancelling its reader thread at once,
    // which now and then lands while that thread holds its allocator's lock,
    // and scanimage then waits for it for ever (a few scans in a thousand on
    // a busy core). Such a run is stopped by `timeout` long after any scan of
    // these sizes would have ended, and taken again.
    std::optional<PnmFile> ScanImage(const std::vector<std::string>& options) const
    {
        const std::string path = Folder().Native("scanimage.pnm");
        // Killed outright: scanimage answers a polite signal by cancelling the
        // scan, which waits for the same thread.
        std::vector<const char*> argv = {"timeout", "-s", "KILL", "30", "scanimage", "-d", "test:0", "--format=pnm",
                                         "-o",      path.c_str()};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        constexpr int kTimedOut = 128 + SIGKILL;  // timeout's status for a command it killed
        for (int attempt = 0; attempt < 3; ++attempt) {
            gint status = 0;
            const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                                   G_SPAWN_STDERR_TO_DEV_NULL),
                                          nullptr, nullptr, nullptr, nullptr, &status, nullptr);
            if (!ran)
                return std::nullopt;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kTimedOut)
                continue;
            if (!g_spawn_check_wait_status(status, nullptr))
                return std::nullopt;
            return ReadPnmFile(path);
        }
        return std::nullopt;
    }

private:
    // Every test of the program shares one folder, which lives as long as the
    // program; each SANE session's helper reads it as it starts.
    static const TempFolder& Folder()
    {
        static const TempFolder folder;
        static const bool pointed = setenv("SANE_CONFIG_DIR", folder.path.c_str(), 1) == 0;
        static_cast<void>(pointed);
        return folder;
    }

    static void ListBackends(const char* backends)
    {
        std::ofstream(Folder().Native("dll.conf"), std::ios::trunc) << backends;
    }
};

} // namespace QV::Test
