// The eighteen filter descriptors. They share no base class and no virtual
// operation: each offers rect and hasRect, GetKey, GetTitle, Read, Write and
// Apply (and DisplaySettingsDialog where it has a dialog), and the filter
// command is a template over them. FilterTypes lists them in the filter table's
// order for whoever makes one command per filter.
#pragma once

#include "imaging/filters/filter_color_adjust.h"
#include "imaging/filters/filter_crop.h"
#include "imaging/filters/filter_red_eye.h"
#include "imaging/filters/filter_resize.h"
#include "imaging/filters/filter_rotate.h"
#include "imaging/filters/simple_filters.h"

namespace QV {

template <typename... Filters>
struct FilterTypeList {};

using FilterTypes =
    FilterTypeList<CFilterColorAdjust, CFilterRedEye, CFilterContrastStretch, CFilterDither, CFilterNegate,
                   CFilterQuantize, CFilterCrop, CFilterGreyScale, CFilterEmbos, CFilterBlur, CFilterSoften,
                   CFilterSharpen, CFilterEdge, CFilterResize, CFilterFrame, CFilterRotate, CFilterRotateLeft,
                   CFilterRotateRight>;

} // namespace QV
