// The OK and Cancel buttons of the toolkit's small dialogs: OK is the default
// button (Enter), Cancel answers Escape and the close box.
#pragma once

class wxDialog;
class wxSizer;

namespace QV {

// The buttons with the dialog's ids, in a row for the dialog's sizer; the
// dialog's own handlers are bound by the dialog.
wxSizer* MakeOkCancelRow(wxDialog& dialog, int okId, int cancelId);

// OK, Cancel and Help stacked down the dialog's right edge, as the option
// dialogs with a picture or a list on their left have them.
wxSizer* MakeOkCancelHelpColumn(wxDialog& dialog, int okId, int cancelId, int helpId);

} // namespace QV
