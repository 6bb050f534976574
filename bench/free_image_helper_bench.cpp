// A FreeImage format read through the helper process against the same read in
// the program, in the same run: a 12-megapixel 24-bit TGA (photo-like pixels,
// uncompressed) into a plain image sink, from a file (as the viewer reads,
// handed to the helper by descriptor) and from memory (copied to the helper).
// The last case reports the helper's wall time as a ratio of the in-process
// read's for each (the goal: at most 1.10).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/load_free_image.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "platform/freeimage.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The TGA, made once with FreeImage.
const QV::Blob& Tga()
{
    static const QV::Blob blob = [] {
        FreeImage_Initialise(FALSE);
        QV::Platform::FreeImageBitmap bitmap(FreeImage_Allocate(kWidth, kHeight, 24));
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
            for (int x = 0; x < kWidth * 3; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 3) ^ (x >> 5));
        }
        FIMEMORY* memory = FreeImage_OpenMemory();
        FreeImage_SaveToMemory(FIF_TARGA, bitmap.get(), memory, TARGA_DEFAULT);
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        QV::Blob bytes;
        bytes.Assign(size, data);
        FreeImage_CloseMemory(memory);
        return bytes;
    }();
    return blob;
}

// The TGA as a file in the temporary folder, removed when the run ends.
const std::filesystem::path& TgaFile()
{
    static const struct File {
        File()
        {
            std::string name = (std::filesystem::temp_directory_path() / "qv-helper-bench-XXXXXX").string();
            const int fd = mkstemp(name.data());
            if (fd >= 0)
                close(fd);
            path = name;
            const QV::Blob& tga = Tga();
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.Data()),
                                                        static_cast<std::streamsize>(tga.Size()));
        }
        ~File() { std::filesystem::remove(path); }
        std::filesystem::path path;
    } file;
    return file.path;
}

enum class Source { File, Memory };

double g_seconds[2][2] = {};  // [source][in process, through the helper]

void Read(benchmark::State& state, CLoadFreeImage::Decoding decoding, Source source)
{
    const QV::Blob& tga = Tga();
    const std::wstring path = TgaFile().wstring();
    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA, decoding);
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double start = Bench::WallSeconds();
        QV::Image image;
        {
            QV::ImageStream<QV::IImageStream, 0> sink(image);
            QV::StreamConstBlob memory(tga);
            QV::CFile file;
            if (source == Source::File && !file.OpenRead(path))
                state.SkipWithError("the TGA file cannot be opened");
            QV::IStreamIn& stream = source == Source::File ? static_cast<QV::IStreamIn&>(file) : memory;
            if (!loader.Read(L"", stream, sink, QV::g_NullStatus) || image.Pages.empty())
                state.SkipWithError("the TGA was not read");
        }
        total += Bench::WallSeconds() - start;
        ++runs;
    }
    const double seconds = runs > 0 ? total / static_cast<double>(runs) : 0;
    g_seconds[static_cast<int>(source)][decoding == CLoadFreeImage::InHelper ? 1 : 0] = seconds;
    state.counters["ms"] = seconds * 1000;
}

void BM_TgaFileInProcess(benchmark::State& state) { Read(state, CLoadFreeImage::InProcess, Source::File); }
void BM_TgaFileThroughHelper(benchmark::State& state) { Read(state, CLoadFreeImage::InHelper, Source::File); }
void BM_TgaMemoryInProcess(benchmark::State& state) { Read(state, CLoadFreeImage::InProcess, Source::Memory); }
void BM_TgaMemoryThroughHelper(benchmark::State& state) { Read(state, CLoadFreeImage::InHelper, Source::Memory); }

void BM_Ratio(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const auto ratio = [](const double (&seconds)[2]) { return seconds[0] > 0 ? seconds[1] / seconds[0] : 0; };
    state.counters["file_helper_over_in_process"] = ratio(g_seconds[static_cast<int>(Source::File)]);
    state.counters["memory_helper_over_in_process"] = ratio(g_seconds[static_cast<int>(Source::Memory)]);
}

BENCHMARK(BM_TgaFileInProcess)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TgaFileThroughHelper)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TgaMemoryInProcess)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TgaMemoryThroughHelper)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Ratio)->Iterations(1);

} // namespace
