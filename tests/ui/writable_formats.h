// A format registry for the output-format choice: "JPG" writes and has
// options (quality kept as a setting), "png" writes without options, "bmp"
// only reads. Keys in the registry's order: bmp, JPG, png.
#pragma once

#include <memory>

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

} // namespace QV::Test
