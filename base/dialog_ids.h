// The fixed ids of the program's dialogs: the answers a dialog or a box ends
// with and the ids of their standard buttons, numbered as Windows numbers them
// (stored settings and the dialogs' own tables use these numbers). The only
// place they are written; the range check keeps a dialog's own item ids clear
// of them and of the toolkit's stock ids.
#pragma once

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;

namespace QV {

// The toolkit keeps these ids for its stock items (wxID_LOWEST to
// wxID_HIGHEST; base/wx/dialog.cpp checks that they still agree): a dialog
// item with one of them would be taken for a stock OK or Cancel.
constexpr int kToolkitFirstStockId = 4999;
constexpr int kToolkitLastStockId = 5999;
// Dialog item ids are 16-bit words; 0 is "no item".
constexpr int kLastDialogItemId = 0xFFFF;

constexpr bool IsDialogItemId(int id)
{
    return id > 0 && id <= kLastDialogItemId && (id < kToolkitFirstStockId || id > kToolkitLastStockId);
}

// The id itself; in a constant expression an id out of range does not compile.
consteval int CheckedDialogItemId(int id)
{
    if (!IsDialogItemId(id))
        throw "a dialog item id must be in 1..0xFFFF and outside the toolkit's stock ids";
    return id;
}

} // namespace QV
