// The rows of the eight formats that have loaders of their own: key, title and
// description ids, extensions, default extension, MIME type and capabilities.
// Each loader class points its kFormat at its row; the factories and the loaders'
// own status texts and loader names read them from here.
#pragma once

#include "formats/image_loader.h"

inline constexpr FormatRow kJpegFormat{
    L"JointPhotographicExpertsGroupJFIF", 397, 398, L"JPG,JPEG,JPE", L"JPG", L"image/jpeg",
    QV::IImageLoaderFactory::FlagMetaData | QV::IImageLoaderFactory::FlagCanWrite |
        QV::IImageLoaderFactory::FlagOptions | QV::IImageLoaderFactory::FlagWebFormat};

inline constexpr FormatRow kBmpFormat{
    L"MicrosoftWindowsBitmap", 401, 402, L"BMP,DIB", L"BMP", L"image/bmp", QV::IImageLoaderFactory::FlagCanWrite};

inline constexpr FormatRow kPngFormat{
    L"PortableNetworkGraphics", 405, 406, L"PNG", L"PNG", L"image/png",
    QV::IImageLoaderFactory::FlagMetaData | QV::IImageLoaderFactory::FlagCanWrite |
        QV::IImageLoaderFactory::FlagWebFormat};

inline constexpr FormatRow kTiffFormat{
    L"TaggedImageFile", 407, 408, L"TIF,TIFF", L"TIF", L"image/tiff",
    QV::IImageLoaderFactory::FlagMetaData | QV::IImageLoaderFactory::FlagCanWrite};

inline constexpr FormatRow kPsdFormat{
    L"PhotoShop", 546, 547, L"PSD", L"PSD", L"image/psd", QV::IImageLoaderFactory::FlagMetaData};

inline constexpr FormatRow kWpgFormat{L"WordPerfectGraphic", 600, 601, L"WPG", L"WPG", L"image/wpg", 0};

// The default extension is the second of the list.
inline constexpr FormatRow kMetaFileFormat{L"WindowsMetaFile", 409, 410, L"WMF,EMF", L"EMF", L"image/emf", 0};

// Thumbnails of compound documents arrive as bitmaps, hence the MIME type. The
// documents belong to their own programs: the program never offers to open them.
inline constexpr FormatRow kCompoundDocFormat{
    L"CompoundDocFile", 411, 412, L"PPS,PPT,VSD", L"PPS", L"image/bmp", QV::IImageLoaderFactory::FlagNoAssociation};
