// Puts the format library's services into the seams through which the image
// sinks reach it (imaging cannot include the formats): the reader of an image's
// description from its IPTC and XMP entries. Called once at start-up, after the
// application has started the XMP Toolkit and before any loader runs, and by
// tests.
#pragma once

namespace QV {

void InstallFormatServices();

} // namespace QV
