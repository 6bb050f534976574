// The row of OK and Cancel buttons at the foot of the toolkit's small dialogs:
// OK is the default button (Enter), Cancel answers Escape and the close box.
#pragma once

class wxDialog;
class wxSizer;

namespace QV {

// The buttons with the dialog's ids, in a row for the dialog's sizer; the
// dialog's own handlers are bound by the dialog.
wxSizer* MakeOkCancelRow(wxDialog& dialog, int okId, int cancelId);

} // namespace QV
