// A window of the toolkit that paints on an X window of its own. Without one,
// repainting a child window draws every parent under its rectangle first (the
// toolkit's child windows share their top-level window's surface), which for
// a small window repainted on every tick costs more than the window itself.
#pragma once

class wxWindow;

namespace QV {

// Gives the window its own native window as soon as it is realised (now, when
// it already is); its ancestors get one too. Nothing where the display has
// no such windows.
void GiveOwnNativeWindow(wxWindow& window);

} // namespace QV
