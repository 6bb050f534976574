// Writes a folder of camera-sized JPEGs for the program-level benchmark:
// smooth light and colour (no noise), so that each 12-MP file stays small on
// a shared disk while its decoding costs what a photograph's does. Each file
// differs (its own waves and tint).
//
//   make_photos FOLDER COUNT [WIDTH HEIGHT QUALITY THREADS]
#include <cstddef>
#include <cstdio>
// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes one RGB JPEG whose pixels depend only on the size and the seed, so a rerun gives the same
// picture. Rows are computed and handed to libjpeg one at a time, so no whole image is held in
// memory.
bool WriteOne(const std::string& path, int width, int height, int quality, int seed)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that is set before; they also reset the
    // quality, so jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The wave counts repeat every 7 and 5 seeds, the tint every 80, so the combination first
    // recurs after 560 seeds. Seed 3 gives fx 5, fy 4.5 and tint 111 % 80 = 31.
    const double fx = 2.0 + seed % 7;
    const double fy = 1.5 + seed % 5;
    const int tint = (seed * 37) % 80;
    // The sine depends on x alone, so one row of it serves the whole height.
    std::vector<double> wave(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        wave[static_cast<std::size_t>(x)] = std::sin(fx * 3.14159 * x / width);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const double across = std::cos(fy * 3.14159 * y / height);
        for (int x = 0; x < width; ++x) {
            // Stays within 0 to 1, since both waves run from -1 to 1.
            const double light = 0.5 + 0.25 * wave[static_cast<std::size_t>(x)] + 0.25 * across;
            JSAMPLE* p = &row[static_cast<std::size_t>(x) * 3];
            // Red can pass 255: full light with a tint of 79 gives 279, which is clamped.
            p[0] = static_cast<JSAMPLE>(std::clamp(static_cast<int>(light * 200) + tint, 0, 255));
            p[1] = static_cast<JSAMPLE>(std::clamp(static_cast<int>(light * 180) + x * 40 / width, 0, 255));
            p[2] = static_cast<JSAMPLE>(std::clamp(static_cast<int>((1 - light) * 160) + y * 60 / height, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_photos FOLDER COUNT [WIDTH HEIGHT QUALITY THREADS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    // A width without a height is ignored, and both defaults apply.
    const int width = argc > 4 ? std::atoi(argv[3]) : 4000;
    const int height = argc > 4 ? std::atoi(argv[4]) : 3000;
    const int quality = argc > 5 ? std::atoi(argv[5]) : 75;
    const int threads = argc > 6 ? std::atoi(argv[6]) : 2;
    std::filesystem::create_directories(folder);
    std::vector<std::thread> workers;
    bool failed = false;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop changes it while the worker runs.
        workers.emplace_back([&, t] {
            // Workers take interleaved indexes: with 2 threads and 5 files, worker 1 writes 1 and
            // 3. The index is also the seed, so the thread count does not alter the pictures.
            for (int i = t; i < count; i += threads) {
                const std::string name = "IMG_" + std::to_string(10000 + i) + ".jpg";
                if (!WriteOne((folder / name).string(), width, height, quality, i))
                    failed = true;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return failed ? 1 : 0;
}
