// The settings dialogs of the four filters that have one. They need the
// toolkit, so the toolkit's library installs them at start-up; until then a
// filter's DisplaySettingsDialog writes a trace line and answers false, as for
// a dialog that cannot be shown. Installed and used on the user-interface thread.
#pragma once

namespace QV {
class Image;
}
class CFilterColorAdjust;
class CFilterResize;
class CFilterCrop;
class CFilterRotate;

namespace QV {

// Each shows its dialog modally over the active window with a live preview of
// the image, edits the descriptor in place and answers true on OK.
struct FilterSettingsDialogs {
    bool (*ColorAdjust)(CFilterColorAdjust& filter, const Image& image) = nullptr;
    bool (*Resize)(CFilterResize& filter, const Image& image) = nullptr;
    bool (*Crop)(CFilterCrop& filter, const Image& image) = nullptr;
    bool (*Rotate)(CFilterRotate& filter, const Image& image) = nullptr;

    bool IsEmpty() const { return !ColorAdjust && !Resize && !Crop && !Rotate; }
};

// A default-made record removes them.
void InstallFilterSettingsDialogs(const FilterSettingsDialogs& dialogs);
FilterSettingsDialogs GetFilterSettingsDialogs();

} // namespace QV
