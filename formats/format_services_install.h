// Puts the format library's services into the seams through which the image
// sinks, the JPEG writer and the renderer reach it (imaging cannot include the
// formats): the reader of an image's description from its IPTC and XMP
// entries, the loader front end that reads images from streams (the built-in
// sample image) and from files (the clipboard's image given as a file), the
// lossless turn and crop of a JPEG-backed image and the re-write of its kept
// file, and the player of metafiles. Called once at start-up, before any
// loader runs (the installed readers use the XMP Toolkit, which the
// application's start-up starts), and by tests.
#pragma once

#include "imaging/image_reader.h"

class ImageLoaderRegistry;

namespace QV {

void InstallFormatServices();

// While it lives, files are read with a front end over `registry`, which must
// outlive it; its end puts back the loader installed before, so that two
// owners (two application states in one process) never leave each other's
// registry behind or take it away.
class ImageFileLoaderInstallation {
public:
    explicit ImageFileLoaderInstallation(const ImageLoaderRegistry& registry);

private:
    Seam<LoadImageFileFunction>::Scoped m_installed;
};

} // namespace QV
