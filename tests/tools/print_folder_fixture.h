// A folder of files listed as images, each with a thumbnail of the test's
// choice (no thumbnail worker runs), and a print job over it; for the print
// job's tests and the printing and preview tests above it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/file_fixtures.h"
#include "base/referenced.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "imaging/pixel_fixtures.h"
#include "tools/print_folder.h"

namespace QV::Test {

constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kBluePixel = 0x0000FF;

// One 24-bit page of the size, pixel (x, y) from the function.
inline Image MakeThumbnail(int width, int height, const std::function<uint32_t(int, int)>& value)
{
    Image image;
    MakePage(image, RECT{0, 0, width, height}, PixelFormat24, value);
    return image;
}

inline Image SolidThumbnail(int width, int height, uint32_t pixel)
{
    return MakeThumbnail(width, height, [pixel](int, int) { return pixel; });
}

// A 24-bit BMP file of one colour (0xRRGGBB).
inline std::string BmpFile(int width, int height, uint32_t colour)
{
    const int stride = (width * 3 + 3) & ~3;
    const auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    std::string file = "BM";
    le(file, 54 + stride * height, 4);
    le(file, 0, 4);
    le(file, 54, 4);
    le(file, 40, 4);
    le(file, width, 4);
    le(file, height, 4);
    le(file, 1, 2);
    le(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        le(file, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            le(file, colour, 3);
        file.append(static_cast<std::size_t>(stride - width * 3), '\0');
    }
    return file;
}

class PrintFolderFixture : public ::testing::Test {
protected:
    // A new folder with files "image01.jpg" and on and the sub-folders, each
    // item listed as an image with the thumbnail, opened by the folder document.
    void MakeFolder(int count, const Image& thumbnail = SolidThumbnail(40, 30, kRedPixel), int subFolders = 0)
    {
        folder = temp.path / ("folder" + std::to_string(++m_folders));
        std::filesystem::create_directory(folder);
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "image%02d.jpg", i);
            WriteText(folder / name, "not decoded");
        }
        for (int i = 1; i <= subFolders; ++i)
            std::filesystem::create_directory(folder / ("sub folder " + std::to_string(i)));
        ASSERT_TRUE(state.OpenFolderPath(Platform::FileNameToWide(folder.string())));
        // Even a folder is flagged: only what is not a folder is printed.
        ForEachItem([&](int, FolderItem& item) {
            item.m_image = thumbnail;
            item.SetFlags(0, FolderItem::Image | FolderItem::Loaded);
        });
    }

    // The function on every item of the open folder, in order, under its lock.
    void ForEachItem(const std::function<void(int, FolderItem&)>& action)
    {
        const RefPtr<Folder> folder = state.GetFolder();
        CAutoLock lock(folder->GetLock());
        for (int i = 0; i < folder->GetCount(); ++i)
            action(i, *folder->GetItem(i));
    }

    TempFolder temp;
    // The folder MakeFolder made last.
    std::filesystem::path folder;
    int m_folders = 0;
    FolderState state;
    ImageLoaderRegistry registry;
    CPrintFolder job{state, registry};
};

} // namespace QV::Test
