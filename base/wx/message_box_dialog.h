// Shows the program's message boxes as wx message dialogs over the main window;
// Help calls the box's help callback and shows the box again. A box asked for
// on a worker thread is shown by the user-interface thread while the worker
// waits for the answer. Installed by the entry function once wxWidgets runs.
#pragma once

#include <cstddef>
#include <string>

#include "base/message_box.h"

namespace QV {

void InstallWxMessageBoxHost();

// The wx dialog style for a box style (buttons, icon, help, default button).
long MessageDialogStyle(UINT style);
// The box's answer (IDOK ... IDNO) for the button the dialog returned.
int MessageBoxAnswer(int dialogResult, UINT style);

// The longest run of characters a box shows without a chance to break its line.
constexpr std::size_t kLongestUnbrokenRun = 40;
// The text with chances to break inside its long words (a path, a file's name
// of hundreds of characters), which the toolkit would otherwise put on one
// line as wide as they are, past the screen's edge: in a word longer than
// kLongestUnbrokenRun, a zero-width space after each '/' and after every
// kLongestUnbrokenRun characters without one. Shorter words stay as they are.
std::wstring WithLineBreakChances(const std::wstring& text);

} // namespace QV
