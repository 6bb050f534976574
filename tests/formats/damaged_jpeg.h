// JPEG files damaged as files met in use are: one with 20 KB of other bytes
// written into the middle of its data (the decoder stops there with an
// error), and one cut short in the middle (the decoder only warns). Both come
// from a picture libjpeg's cjpeg encodes.
#pragma once

#include <cstddef>
#include <optional>
#include <random>
#include <string>

#include "base/file_fixtures.h"
#include "formats/fixture_bytes.h"
#include "formats/jpeg_test_file.h"

namespace QV::Test {

struct DamagedJpegs {
    Bytes whole;
    Bytes junkInside;  // 20 KB of other bytes in the middle of its data
    Bytes cut;         // the first half of the file
    int width = 0;
    int height = 0;
};

// Nothing when cjpeg is not installed.
inline std::optional<DamagedJpegs> MakeDamagedJpegs(const TempFolder& folder)
{
    DamagedJpegs jpegs;
    jpegs.width = 320;
    jpegs.height = 240;
    const std::string header = "P6\n" + std::to_string(jpegs.width) + " " + std::to_string(jpegs.height) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    const Bytes pixels = PatternPixels(jpegs.width, jpegs.height, 3);
    ppm.insert(ppm.end(), pixels.begin(), pixels.end());
    const std::optional<JpegToolRun> run = RunJpegTool("cjpeg", folder, ppm, {"-quality", "90"});
    if (!run)
        return std::nullopt;
    if (!run->succeeded) {
        ADD_FAILURE() << "cjpeg failed";
        return std::nullopt;
    }
    jpegs.whole.assign(run->output.begin(), run->output.end());
    const auto middle = static_cast<std::ptrdiff_t>(jpegs.whole.size() / 2);
    // The same bytes on every run, so that the decoder meets the same damage.
    std::mt19937 junk(20240611);
    Bytes inside(20 * 1024);
    for (uint8_t& byte : inside)
        byte = static_cast<uint8_t>(junk());
    jpegs.junkInside.assign(jpegs.whole.begin(), jpegs.whole.begin() + middle);
    jpegs.junkInside.insert(jpegs.junkInside.end(), inside.begin(), inside.end());
    jpegs.junkInside.insert(jpegs.junkInside.end(), jpegs.whole.begin() + middle, jpegs.whole.end());
    jpegs.cut.assign(jpegs.whole.begin(), jpegs.whole.begin() + middle);
    return jpegs;
}

} // namespace QV::Test
