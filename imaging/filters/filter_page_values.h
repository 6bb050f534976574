// The values the filters' settings pages show and read back, apart from their
// windows: numbers typed into fields, the rotate page's angle, and the resize
// page's resolution figures and unit conversion. Used by the pages in
// imaging/wx; tested without a display.
#pragma once

#include <string_view>

class CFilterResize;

namespace QV {

// The number a field's text begins with, after blanks and an optional sign;
// 0 when it begins with no digit ("80%" gives 80, "abc" 0). Held to int.
int LeadingInteger(std::wstring_view text);

// An angle typed into the rotate page: the remainder of 360, keeping the
// sign (-450 gives -90, 360 gives 0).
int ReduceDegrees(int degrees);

// The resize page's fields: the two resolution figures and the size, in the
// unit of the filter's Type.
struct ResizeFields {
    int x;
    int y;
    int width;
    int height;
};

// The figure a resolution field shows for pels per metre: pixels per inch
// for inches, else per centimetre. A resolution that is not positive shows
// as the one the filter uses for it (72 pixels per inch).
int ResolutionFigure(int pelsPerMeter, int unit);
// Pels per metre from a figure in the unit: inches × 3937 / 100, else × 100,
// truncating. A figure below 0 counts as 0 (no resolution).
int PelsPerMeterFromFigure(int figure, int unit);
// The resolution fields changed: the filter's pels per metre from them.
void SetResolutionFromFields(CFilterResize& filter, int x, int y);
// The unit list changed from the filter's Type to newUnit: the shown size to
// pixels through the shown horizontal figure, the pels per metre from the
// shown figures, then the size in the new unit and the new figures. Sets the
// filter's Width, Height, resolution and Type; answers what the fields show.
// A new figure below 1 divides as 1.
ResizeFields ConvertResizeUnit(CFilterResize& filter, int newUnit, const ResizeFields& shown);

} // namespace QV
