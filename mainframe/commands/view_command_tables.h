// The command tables of the views: which command object serves which id in
// which view. Each view's map is filled once while the main window is made,
// before any view has a window, in the order browser view, slide show, web
// view, print view (NormalView::RegisterCommands, SlideShowView::
// RegisterCommands, PrintView::RegisterCommands in print_commands.h). The web
// view's commands come with the gallery; until then its map stays empty and
// its ids fall to the frame. The test view registers nothing. UI thread only.
#pragma once

#include "mainframe/commands/command_map.h"

class NormalView;
class SlideShowView;

// The commands both image views carry, with the view as their owner: the
// image commands proper (slide-show options, copy, description, wallpaper,
// unload, scales, undo, saving, the location menus), delete, move and copy of
// the viewed files, the filters, and opening and downloading photos of the
// photo service (whose owner is the view's state).
template <class View>
void RegisterImageCommandImpl(CommandMap& map, View& view);

extern template void RegisterImageCommandImpl<NormalView>(CommandMap&, NormalView&);
extern template void RegisterImageCommandImpl<SlideShowView>(CommandMap&, SlideShowView&);
