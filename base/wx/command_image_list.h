// The shared 16 x 16 pictures of the program's commands for menus, toolbars,
// list views and combo boxes; a command's image index (from the command table)
// is its place in the list. Toolkit thread only.
#pragma once

class wxImageList;

namespace QV {

// Number of pictures in the list: the highest image index of the command table, plus one.
constexpr int kCommandImageCount = 116;

// The list, made on first use from the desktop's icon theme and kept while
// the toolkit globals live (null outside ToolkitGlobalsScope). A picture the
// theme does not have is left transparent, so every index keeps its place.
// Users never destroy it.
wxImageList* GetCommandImageList();

} // namespace QV
