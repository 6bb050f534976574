// The compressed file stream against zlib's own gzip file functions, both at
// level 9 over the same bytes in the same 64 KiB pieces: writing (deflate and
// file output) and reading back (file input and inflate). Ends with the time of
// each of our streams as a ratio of zlib's.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/compress_file.h"
#include "platform/text.h"

namespace {

// Each benchmark fetches the shared payload for its size, then times a whole open, transfer and
// close per iteration on a temporary file of its own, which it deletes afterwards. The write
// benchmarks time the same helper functions that the read benchmarks call once, untimed, to
// prepare their input. The reporter collects the time of each run under its full name while the
// benchmarks execute, and main looks those names up afterwards to print the ratios, so the
// registered sizes and the sizes listed in main must agree.
constexpr DWORD kPiece = 65536;

// Bytes that compress as thumbnails of photographs do: smooth gradients with
// noise, about 2:1.
const std::vector<unsigned char>& Payload(std::size_t size)
{
    // Kept for the whole process, so each size is generated once. Map nodes do not move when
    // another size is added, so references handed out earlier stay valid.
    static std::map<std::size_t, std::vector<unsigned char>> made;
    auto& bytes = made[size];
    if (bytes.empty()) {
        bytes.resize(size);
        // The fixed seed makes the bytes the same in every run; the unsigned multiplication wraps
        // by definition.
        unsigned seed = 12345;
        for (std::size_t i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The gradient rises by one every 3 bytes and restarts every 768; the noise adds 0 to
            // 15. The sum may pass 255 and wraps in the cast: at i = 767, 255 plus noise of 15
            // gives 270, stored as 14.
            bytes[i] = static_cast<unsigned char>((i / 3 % 256) + ((seed >> 16) & 0x0F));
        }
    }
    return bytes;
}

// The process id keeps benchmarks running at the same time off each other's files. An empty TMPDIR
// counts as unset.
std::string TempPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/qv-bench-" +
           std::to_string(::getpid()) + "-" + name;
}

void WriteOurs(const std::string& path, const std::vector<unsigned char>& bytes)
{
    QV::CCompressFile file;
    if (!file.OpenWrite(QV::Platform::FileNameToWide(path)))
        std::abort();
    // The minimum is taken in size_t before narrowing, so the last piece may be shorter than
    // kPiece. 1 MiB goes out in 16 full pieces.
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        file.Write(bytes.data() + at, static_cast<DWORD>(std::min<std::size_t>(kPiece, bytes.size() - at)), nullptr);
    file.Close(nullptr);
}

void WriteZlib(const std::string& path, const std::vector<unsigned char>& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb9");
    if (file == nullptr)
        std::abort();
    // zlib accepts a buffer size only before the first read or write on the file.
    gzbuffer(file, kPiece);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
        gzwrite(file, bytes.data() + at, static_cast<unsigned>(std::min<std::size_t>(kPiece, bytes.size() - at)));
    // Closing flushes what deflate still holds, so it belongs in the measured time.
    gzclose(file);
}

void BM_Write_CCompressFile(benchmark::State& state)
{
    const auto& bytes = Payload(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("ours.z");
    for (auto _ : state)
        WriteOurs(path, bytes);
    // Counts uncompressed bytes, so throughput stays comparable even if the two compressed files
    // differ in size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    std::remove(path.c_str());
}

void BM_Write_gzwrite(benchmark::State& state)
{
    const auto& bytes = Payload(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("zlib.gz");
    for (auto _ : state)
        WriteZlib(path, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    std::remove(path.c_str());
}

void BM_Read_CCompressFile(benchmark::State& state)
{
    const auto& bytes = Payload(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("ours-read.z");
    // Written before the loop, so compression is not part of the read time.
    WriteOurs(path, bytes);
    std::vector<unsigned char> back(kPiece);
    for (auto _ : state) {
        QV::CCompressFile file;
        file.OpenRead(QV::Platform::FileNameToWide(path));
        DWORD read = 0;
        while (file.Read(back.data(), kPiece, &read))
            benchmark::DoNotOptimize(back.data());
        file.Close(nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    std::remove(path.c_str());
}

void BM_Read_gzread(benchmark::State& state)
{
    const auto& bytes = Payload(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("zlib-read.gz");
    WriteZlib(path, bytes);
    std::vector<unsigned char> back(kPiece);
    for (auto _ : state) {
        gzFile file = gzopen(path.c_str(), "rb");
        gzbuffer(file, kPiece);
        // gzread returns the number of uncompressed bytes delivered and 0 at the end of the data,
        // which ends the loop.
        while (gzread(file, back.data(), kPiece) > 0)
            benchmark::DoNotOptimize(back.data());
        gzclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    std::remove(path.c_str());
}

// The argument becomes part of the run's name: 1 << 20 gives "BM_Write_CCompressFile/1048576", the
// key PrintRatio builds.
BENCHMARK(BM_Write_CCompressFile)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_gzwrite)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_CCompressFile)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_gzread)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Prints as the console does and keeps each run's time per iteration, so that
// the peers' times can be set side by side at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still has to be called, or the usual console table would not appear.
        ConsoleReporter::ReportRuns(runs);
        // Aggregates such as mean or median are skipped. The stored time is in the benchmark's own
        // unit, so both sides of a ratio must be registered with the same one.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    // Prints nothing if either run is absent, for instance when a filter on the command line left
    // it out. With 30 ms for ours and 20 ms for theirs it prints 1.50.
    void PrintRatio(const char* ours, const char* theirs, const char* size) const
    {
        const auto a = times.find(std::string(ours) + "/" + size);
        const auto b = times.find(std::string(theirs) + "/" + size);
        if (a != times.end() && b != times.end() && b->second > 0)
            std::printf("%-24s / %-16s %10s bytes: %.2f\n", ours, theirs, size, a->second / b->second);
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Removes the library's own flags from argv, so whatever remains for the next check is
    // unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime as a ratio of zlib's (below 1: faster than zlib):\n");
    for (const char* size : {"1048576", "16777216"}) {
        reporter.PrintRatio("BM_Write_CCompressFile", "BM_Write_gzwrite", size);
        reporter.PrintRatio("BM_Read_CCompressFile", "BM_Read_gzread", size);
    }
    benchmark::Shutdown();
    return 0;
}
