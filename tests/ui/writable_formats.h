// A format registry for the output-format choice: "JPG" writes and has
// options (quality kept as a setting), "png" writes without options, "bmp"
// only reads. Keys in the registry's order: bmp, JPG, png. And the choice
// as the settings keep it.
#pragma once

#include <memory>
#include <string>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "formats/fake_loader.h"
#include "formats/image_loader_registry.h"

namespace QV::Test {

struct WritableFormats {
    WritableFormats()
    {
        jpeg.key = L"JPG";
        jpeg.title = L"JPEG Image";
        jpeg.defaultExtension = L"JPG";
        jpeg.extensions = L"JPG,JPEG";
        jpeg.flags = IImageLoaderFactory::FlagCanWrite | IImageLoaderFactory::FlagOptions;
        jpeg.settingNames = {L"Quality"};
        jpeg.settingDefault = 75;
        jpeg.optionsValue = 90;
        png.key = L"png";
        png.title = L"Portable Network Graphics";
        png.defaultExtension = L"PNG";
        png.extensions = L"PNG";
        png.flags = IImageLoaderFactory::FlagCanWrite;
        bmp.key = L"bmp";
        bmp.title = L"Windows Bitmap";
        bmp.defaultExtension = L"BMP";
        bmp.extensions = L"BMP";
        bmp.flags = 0;
        for (FakeFormat* format : {&jpeg, &png, &bmp})
            registry.Register(std::make_unique<FakeLoaderFactory>(*format));
    }

    FakeFormat jpeg, png, bmp;
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

// The format key a choice stored as "Loader" in the section under the
// program's settings key; empty when there is none.
inline std::wstring StoredLoaderKey(const std::wstring& section)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    std::wstring key;
    if (archive.IsOpen() && archive.StartReadSection(section))
        archive.ReadString(L"Loader", key);
    return key;
}

} // namespace QV::Test
