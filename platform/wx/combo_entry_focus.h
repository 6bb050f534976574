// A click on the arrow of a combo box with an entry: GTK gives the keyboard to
// the arrow's button, where the typing that follows reaches no text box but the
// window's shortcuts; and the arrow of an empty list takes no click at all.
// On the toolkit thread.
#pragma once

#include <functional>

namespace QV::Platform {

// `combo` is the combo box's native widget (wxWindow::GetHandle()). From now
// on its arrow takes clicks also while the list is empty and takes no
// keyboard focus of its own: a press on it puts the keyboard in the entry,
// then runs `beforeList` (which may fill the list, so that an empty one has
// entries to show), and the list drops down as usual. Nothing for a widget
// that is not a combo box with an entry.
void KeepComboKeyboardInEntry(void* combo, std::function<void()> beforeList);

// For tests: the arrow's button of a combo box with an entry, null when there
// is none.
void* ComboArrowButton(void* combo);

} // namespace QV::Platform
