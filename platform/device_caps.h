// What GetDeviceCaps tells of the screen: its size in pixels and in
// millimetres, from which the metafile loader sizes its drawings. The toolkit
// layer reads the display on the UI thread and stores the values here (loaders
// on worker threads may not ask the display themselves); until then, and in
// tests that set nothing, the screen is 1920 × 1080 pixels at 96 per inch.
#pragma once

namespace QV::Platform {

struct DeviceCaps {
    int HorzRes = 1920;  // width in pixels
    int VertRes = 1080;  // height in pixels
    int HorzSize = 508;  // width in millimetres
    int VertSize = 286;  // height in millimetres
};

// The stored values; any thread.
DeviceCaps GetScreenDeviceCaps();
// Stores the screen's values for every later GetScreenDeviceCaps. A size of 0
// or less in any field puts back the defaults, so that nothing divides by 0.
void SetScreenDeviceCaps(const DeviceCaps& caps);

} // namespace QV::Platform
