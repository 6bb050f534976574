// What the view options decide apart from their windows: which application
// setting each row of the Behaviour page edits, and whether a thumbnail size
// typed on the Thumbnail Size page changes anything.
#pragma once

#include "base/application_settings.h"
#include "platform/win_types.h"

namespace QV {

struct BehaviourOption {
    UINT textId;                         // the row's text in the string table
    bool ApplicationSettings::*setting;  // the setting it checks
};

// The sixteen Behaviour rows (in no particular order: the page sorts them).
extern const BehaviourOption kBehaviourOptions[16];

// A thumbnail size typed as width × height against the stored one. A width or
// height that is not positive (text that is no number reads 0) is not a size:
// that side keeps its stored value, since a zero thumbnail would reach every
// layout and loader.
struct ThumbnailSize {
    LONG cx;
    LONG cy;
    bool changed;  // storing it empties the thumbnail cache
};
ThumbnailSize TypedThumbnailSize(LONG storedCX, LONG storedCY, int width, int height);

} // namespace QV
