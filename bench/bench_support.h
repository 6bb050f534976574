// What the benchmarks that time whole files share: clocks (this process's CPU,
// its finished children's CPU, the wall), a generated JPEG photograph, a
// temporary folder removed at exit, and running a peer's command-line tool.
#pragma once

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/jpeg/jpeg_library.h"

extern char** environ;

namespace Bench {

inline double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of the child processes that have ended and been waited for.
inline double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A photograph's kind of content: smooth light with texture and fine noise,
// so that the entropy coder has as much to do as with a camera's file. The
// seed makes each file of a folder different.
inline void WritePhoto(const std::string& path, int width, int height, int seed)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(3 * static_cast<size_t>(width));
    uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise & 15) - 8;
            const int texture = ((x / 7 + y / 5 + seed) % 9) * 3;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x * 200 / width + texture + grain + 20, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 180 / height + texture + grain + 30, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(
                (x + y) * 120 / (width + height) + grain + 60 + ((x * x + y * (seed + 1)) >> 12) % 40, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The wall and CPU seconds one side of a comparison took, added up over the runs.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// How many files a benchmark over a folder of photographs makes:
// QV_BENCH_FILES when it is set, else 200.
// Our times and a peer's, per run, and the ratios of ours to the peer's, wall
// and CPU, as the benchmark's counters.
inline void ReportAgainstPeer(benchmark::State& state, const std::string& peer, const Timing& ours, const Timing& theirs)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours.wall / runs;
    state.counters["ours_cpu_s"] = ours.cpu / runs;
    state.counters[peer + "_s"] = theirs.wall / runs;
    state.counters[peer + "_cpu_s"] = theirs.cpu / runs;
    state.counters["ours_over_" + peer] = ours.wall / theirs.wall;
    state.counters["ours_over_" + peer + "_cpu"] = ours.cpu / theirs.cpu;
}

inline int FolderFileCount()
{
    const char* count = std::getenv("QV_BENCH_FILES");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 200;
}

// FolderFileCount() photographs of width x height in the folder (made when
// missing), named as a camera names them (IMG_10000.jpg on); their paths.
inline std::vector<std::string> WritePhotoFolder(const std::filesystem::path& folder, int width, int height)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < FolderFileCount(); ++i) {
        files.push_back((folder / ("IMG_" + std::to_string(10000 + i) + ".jpg")).string());
        WritePhoto(files.back(), width, height, i);
    }
    return files;
}

// A private folder under the system's temporary folder, removed with what it
// holds when the owner ends.
struct TempFolder {
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbenchXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path root;
};

// A temporary folder with one generated photograph (WritePhoto) and the
// settings folder pointed inside it, so that a run neither reads nor spoils
// the user's settings.
struct OnePhoto {
    OnePhoto(int width, int height)
    {
        setenv("XDG_CONFIG_HOME", (folder.root / "config").c_str(), 1);
        path = (folder.root / "photo.jpg").string();
        WritePhoto(path, width, height, 1);
    }
    TempFolder folder;
    std::string path;
};

// A temporary folder of `count` files named as a camera names its photos
// (IMG_10000.jpg on), each of a few bytes: what listing and sorting a folder
// look at, without decoding anything.
struct PhotoNamesFolder : TempFolder {
    explicit PhotoNamesFolder(int count)
    {
        for (int i = 0; i < count; ++i)
            std::ofstream(root / ("IMG_" + std::to_string(10000 + i) + ".jpg")) << "jpeg";
    }
};

// How a run of a tool ended.
enum class ToolRun { Succeeded, Failed, NotInstalled };

// Runs a tool found on the PATH with an argument vector (no shell) and waits.
inline ToolRun RunTool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return ToolRun::NotInstalled;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ToolRun::Succeeded : ToolRun::Failed;
}

// One vipsthumbnail process an iteration over the files, into the box ("160"
// or "160x120"), writing libvips' own format (the cheapest to save) into the
// output folder, with VIPS_CONCURRENCY at `concurrency` (nullptr: libvips'
// default). The CPU seconds of the runs; 0 with the state skipped when the
// tool is missing or fails.
inline double TimeVipsThumbnail(benchmark::State& state, const std::vector<std::string>& files, const std::string& box,
                                const std::filesystem::path& output, const char* concurrency)
{
    std::vector<std::string> arguments = {"vipsthumbnail", "-s", box, "-o", (output / "%s.v").string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    if (concurrency != nullptr)
        setenv("VIPS_CONCURRENCY", concurrency, 1);
    else
        unsetenv("VIPS_CONCURRENCY");
    double cpu = 0;
    for (auto _ : state) {
        const double start = ChildCpuSeconds();
        const ToolRun run = RunTool(arguments);
        if (run == ToolRun::NotInstalled) {
            state.SkipWithError("vipsthumbnail is not installed (scripts/install-deps --bench)");
            cpu = 0;
            break;
        }
        if (run == ToolRun::Failed) {
            state.SkipWithError("vipsthumbnail failed");
            cpu = 0;
            break;
        }
        cpu += ChildCpuSeconds() - start;
    }
    unsetenv("VIPS_CONCURRENCY");
    return cpu;
}

// One vipsthumbnail process over the files into the box ("160x160"), writing
// JPEG files named by `pattern` ("%s.jpg") into the output folder; its wall
// and CPU seconds added to `timing`. False when the tool is missing or fails.
inline bool TimeVipsThumbnailToJpeg(const std::vector<std::string>& files, const std::string& box,
                                    const std::filesystem::path& output, const std::string& pattern, Timing& timing)
{
    std::vector<std::string> arguments = {"vipsthumbnail", "-s", box, "-o", (output / pattern).string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const double wall = WallSeconds();
    const double cpu = ChildCpuSeconds();
    const bool ran = RunTool(arguments) == ToolRun::Succeeded;
    timing.wall += WallSeconds() - wall;
    timing.cpu += ChildCpuSeconds() - cpu;
    return ran;
}

// One process of a tool for each file, run with the arguments `argumentsOf`
// gives for it; the wall and CPU seconds added to `timing`. False when the
// tool is missing or a run fails.
inline bool TimeToolPerFile(const std::vector<std::string>& files,
                            const std::function<std::vector<std::string>(const std::string& file)>& argumentsOf,
                            Timing& timing)
{
    const double wall = WallSeconds();
    const double cpu = ChildCpuSeconds();
    bool ran = true;
    for (const std::string& file : files)
        ran = RunTool(argumentsOf(file)) == ToolRun::Succeeded && ran;
    timing.wall += WallSeconds() - wall;
    timing.cpu += ChildCpuSeconds() - cpu;
    return ran;
}

} // namespace Bench
