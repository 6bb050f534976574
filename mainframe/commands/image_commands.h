// The image commands both image-showing views carry: the slide-show options,
// copying the shown image, its description, setting it as the wallpaper,
// unloading it, the scales, undo, saving, and the Copy To and Move To menus of
// the recent locations. The two views share the command
// classes (templates over the view) and differ only in how they reach their
// image window and panels and how they step to the next image. UI thread only.
#pragma once

#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class NormalView;
class SlideShowView;

namespace ImageCommand {
constexpr UINT ShowToolBar = 40208;
constexpr UINT ShowEffects = 40139;
constexpr UINT RecurseSubFolders = 40149;
constexpr UINT Repeat = 40150;
constexpr UINT Shuffle = 40152;
constexpr UINT NoDelay = 40144;
constexpr UINT Delay10 = 40135;
constexpr UINT Delay1 = 40136;
constexpr UINT Delay2 = 40312;
constexpr UINT Delay30 = 40137;
constexpr UINT Delay5 = 40138;
constexpr UINT Copy = 40082;
constexpr UINT EditDescription = 40324;
constexpr UINT SetAsWallPaper = 40085;
constexpr UINT Unload = 40086;
constexpr UINT Scale100 = 40124;
constexpr UINT Scale200 = 40125;
constexpr UINT Scale50 = 40126;
constexpr UINT ScaleDown = 40127;
constexpr UINT ScaleFit = 40128;
constexpr UINT ScaleFill = 40366;
constexpr UINT ScaleUp = 40129;
constexpr UINT ScaleToggle = 40418;
constexpr UINT Undo = 40047;
constexpr UINT Save = 40041;
constexpr UINT SaveMoveNext = 40247;
constexpr UINT SaveAs = 40043;
// The location list's menus (main menu and toolbar, and the keys F8 and F7)
// and the command at their foot that empties the list.
constexpr UINT CopyToLocation = 40053;
constexpr UINT CopyTo = 40228;
constexpr UINT MoveToLocation = 40055;
constexpr UINT MoveTo = 40227;
constexpr UINT ClearLocations = 40105;
// TPM_CENTERALIGN | TPM_VCENTERALIGN: the location menus centre on their point.
constexpr UINT kPopupCentred = 0x0004 | 0x0010;
// "The destination file '%s' cannot be opened or created."
constexpr UINT CannotWriteText = 122;
} // namespace ImageCommand

// Registers the image commands into `map` with `view` as their owner (which
// outlives them). Defined for NormalView and SlideShowView.
template <class View>
void RegisterImageCommands(CommandMap& map, View& view);

extern template void RegisterImageCommands<NormalView>(CommandMap&, NormalView&);
extern template void RegisterImageCommands<SlideShowView>(CommandMap&, SlideShowView&);
