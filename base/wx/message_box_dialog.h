// Shows the program's message boxes as wx message dialogs over the main window;
// Help calls the box's help callback and shows the box again. A box asked for
// on a worker thread is shown by the user-interface thread while the worker
// waits for the answer. Installed by the entry function once wxWidgets runs.
#pragma once

#include "base/message_box.h"

namespace QV {

void InstallWxMessageBoxHost();

// The wx dialog style for a box style (buttons, icon, help, default button).
long MessageDialogStyle(UINT style);
// The box's answer (IDOK ... IDNO) for the button the dialog returned.
int MessageBoxAnswer(int dialogResult, UINT style);

} // namespace QV
