// The picture at the start of the edit part of a combo box with an entry,
// which wxWidgets leaves without one (its bitmap combo box draws pictures in
// the list only). On the toolkit thread.
#pragma once

namespace QV::Platform {

// `combo` is the combo box's native widget (wxWindow::GetHandle()), `pixbuf`
// a GdkPixbuf (wxBitmap::GetPixbuf()), null to take the picture away.
// Nothing for a widget that is not a combo box with an entry.
void SetComboEntryIcon(void* combo, void* pixbuf);

} // namespace QV::Platform
