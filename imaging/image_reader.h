// How the imaging library reads image files and streams: through the loader
// front end of the format library, which lies above it. The format library
// installs the stream reader when it builds its registry; the application
// installs the file loader when it makes its state (which holds the program's
// registry). Until then reads through them fail.
#pragma once

#include <functional>
#include <string>

#include "platform/seam.h"

class ImageLoaderRegistry;

namespace QV {

class Image;
class IStatus;
class IStreamIn;

// Reads `stream` with a loader front end over `registry`: the format that
// `name` (a format key or extension) names, else the one the stream's first
// bytes name. True when a loader read the image; may throw what loaders throw.
using ReadImageFunction = bool (*)(ImageLoaderRegistry& registry, const std::wstring& name, IStreamIn& stream,
                                   Image& image, IStatus& status);
void SetReadImageFunction(ReadImageFunction read);
ReadImageFunction GetReadImageFunction();

// Reads the image file at `path` with the program's format registry. Used on
// the user-interface thread only.
using LoadImageFileFunction = std::function<bool(const std::wstring& path, Image& image)>;
void SetLoadImageFileFunction(LoadImageFileFunction load);
// The seam itself, for an owner that fills it for its own lifetime.
Seam<LoadImageFileFunction>& LoadImageFileSeam();
// False when no loader is installed or it could not read the file.
bool LoadImageFile(const std::wstring& path, Image& image);

} // namespace QV
