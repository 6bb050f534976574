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

class ImageLoaderRegistry;

namespace QV {

void InstallFormatServices();

// Files are read with a front end over `registry`, which the application state
// holds for the whole run; installed when that registry is built, and again
// with null (no file loader) before it is destroyed.
void InstallImageFileLoader(const ImageLoaderRegistry* registry);

} // namespace QV
