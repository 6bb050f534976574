/*
 * Ties string-table ids to bool members of ApplicationSettings through member pointers, so that
 * code walking the table can read or set an option without naming it, and settles which thumbnail
 * size a pair of typed numbers gives.
 */
#include "ui/dialogs/view_options_settings.h"

namespace QV {

const BehaviourOption kBehaviourOptions[16] = {
    {560, &ApplicationSettings::DoubleClickShowsFullScreen},
    {565, &ApplicationSettings::AutoSave},
    {566, &ApplicationSettings::ToolTips},
    {567, &ApplicationSettings::Markers},
    {568, &ApplicationSettings::Hidden},
    {569, &ApplicationSettings::ShortDates},
    {40242, &ApplicationSettings::UseEffects},
    {40243, &ApplicationSettings::DontUseBackBuffer},
    {59394, &ApplicationSettings::DontUseHalfTone},
    {57697, &ApplicationSettings::MMX},
    {570, &ApplicationSettings::WalkFolders},
    {576, &ApplicationSettings::SystemThumbs},
    {583, &ApplicationSettings::BatchOneForAll},
    {629, &ApplicationSettings::ShowDescriptions},
    {630, &ApplicationSettings::ZoomThumbnails},
    {627, &ApplicationSettings::ExifAutoRotate},
};

ThumbnailSize TypedThumbnailSize(LONG storedCX, LONG storedCY, int width, int height)
{
    // Each side is settled alone: with 120 × 90 stored, typed 0 and 100 give 120 × 100, changed;
    // typed 120 and 0 give 120 × 90, unchanged.
    ThumbnailSize size{width > 0 ? width : storedCX, height > 0 ? height : storedCY, false};
    size.changed = size.cx != storedCX || size.cy != storedCY;
    return size;
}

} // namespace QV
