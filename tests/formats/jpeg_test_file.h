// Small JPEG files for the metadata tests: a 16 x 8 grey picture written by
// libjpeg with the given entries behind its header, and exiftool's reading of
// a file, for the tests that let an independent reader judge what was written.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "formats/fixture_bytes.h"
#include "formats/jpeg/jpeg_compressor_marker_writer.h"

namespace QV::Test {

constexpr int kTestJpegWidth = 16;
constexpr int kTestJpegHeight = 8;

[[noreturn]] inline void ThrowJpegLibraryError(j_common_ptr codec)
{
    char text[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, text);
    throw std::runtime_error(text);
}

// libjpeg's compressor writing into memory, its errors thrown with the
// library's message; the file is in `output` once compression finishes.
struct MemoryJpegCompressor {
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    unsigned char* output = nullptr;
    unsigned long size = 0;
    MemoryJpegCompressor()
    {
        codec.err = jpeg_std_error(&errors);
        errors.error_exit = ThrowJpegLibraryError;
        jpeg_create_compress(&codec);
        jpeg_mem_dest(&codec, &output, &size);
    }
    ~MemoryJpegCompressor()
    {
        jpeg_destroy_compress(&codec);
        std::free(output);
    }
    MemoryJpegCompressor(const MemoryJpegCompressor&) = delete;
    MemoryJpegCompressor& operator=(const MemoryJpegCompressor&) = delete;

    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(output, output + size); }
};

// The picture in memory with the entries written after the codec's header
// (EXIF with that orientation), and anything else `extra` writes.
inline std::vector<uint8_t> WriteTestJpeg(const std::vector<MetaData>& entries, int orientation,
                                          const std::function<void(IJpegMarkerWriter&)>& extra = {})
{
    MemoryJpegCompressor c;
    c.codec.image_width = kTestJpegWidth;
    c.codec.image_height = kTestJpegHeight;
    c.codec.input_components = 3;
    c.codec.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.codec);
    jpeg_start_compress(&c.codec, TRUE);
    JpegCompressorMarkerWriter writer(c.codec, orientation);
    for (const MetaData& entry : entries)
        WriteJpegMetaData(entry, writer);
    if (extra)
        extra(writer);
    std::vector<JSAMPLE> row(kTestJpegWidth * 3, 128);
    JSAMPROW rows[1] = {row.data()};
    while (c.codec.next_scanline < c.codec.image_height)
        jpeg_write_scanlines(&c.codec, rows, 1);
    jpeg_finish_compress(&c.codec);
    return c.Bytes();
}

inline bool ExifToolInstalled()
{
    gchar* tool = g_find_program_in_path("exiftool");
    g_free(tool);
    return tool != nullptr;
}

// exiftool's short tag names and values for the file ("exiftool -S" with the
// arguments, then the path), one "Name: value" line each.
inline std::map<std::string, std::string> ExifToolTags(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"exiftool", "-S"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(path.c_str());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, &out, nullptr, &status, &error);
    std::map<std::string, std::string> tags;
    if (!ran) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return tags;
    }
    std::istringstream lines(out);
    g_free(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            tags[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return tags;
}

// What a run of one of libjpeg's tools wrote, and whether it ended well
// (djpeg ends with a warning on a cut-off file yet writes what it decoded).
struct JpegToolRun {
    std::string output;
    bool succeeded = false;
};

// Runs one of libjpeg's tools (djpeg, jpegtran) on the file with the
// arguments, which "-outfile", its output and its input follow; nothing when
// the tool is not installed. A run that cannot start fails the test.
inline std::optional<JpegToolRun> RunJpegTool(const std::string& tool, const TempFolder& folder, const Bytes& file,
                                              const std::vector<std::string>& arguments)
{
    gchar* program = g_find_program_in_path(tool.c_str());
    if (program == nullptr)
        return std::nullopt;
    g_free(program);
    const std::string in = folder.Native(tool + "-in.jpg");
    const std::string out = folder.Native(tool + "-out");
    WriteBytes(in, file);
    std::vector<const char*> argv = {tool.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    for (const char* tail : {"-outfile", out.c_str(), in.c_str(), static_cast<const char*>(nullptr)})
        argv.push_back(tail);
    gint exit = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                      nullptr, nullptr, &exit, &error)) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return JpegToolRun{};
    }
    return JpegToolRun{ReadText(out), g_spawn_check_wait_status(exit, nullptr) != FALSE};
}

} // namespace QV::Test
