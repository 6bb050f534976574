// The program's error boxes: one consistent box captioned with the product name,
// with a Help button and the system's own error text where there is one. This unit
// builds the texts; a host shows them (the wx host once windows exist; until then,
// and in programs without windows, the text goes to the standard error stream).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "base/dialog_ids.h"
#include "platform/win_types.h"

// Box styles, numbered as Windows numbers them; the answers are the dialog ids.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_HELP = 0x4000;


namespace QV {

using HelpCallback = void (*)(DWORD contextId);

// What a box shows; every box starts from the defaults below.
struct MessageBoxParams {
    std::wstring text = L"?";
    std::wstring caption = L"Quorvandale";
    UINT style = MB_ICONHAND | MB_HELP;
    DWORD contextHelpId = 0x2000E;
    // Called when the user presses Help (none until the Application installs one).
    HelpCallback helpCallback = nullptr;
    DWORD languageId = 0;
};

// Shows boxes; the answer is one of the ID values above. The owner of a box is
// the host's business (the main window when there is one). Boxes are asked for
// on any thread (the thumbnail cache's reader shows one on a worker thread);
// a host that needs the user-interface thread hands them over and waits.
class IMessageBoxHost {
public:
    virtual int ShowMessageBox(const MessageBoxParams& params) = 0;

protected:
    ~IMessageBoxHost() = default;
};

// Installs the host of every box from now on; null restores the one that writes
// the text to the standard error stream and answers the box's most careful button.
void SetMessageBoxHost(IMessageBoxHost* host);
// The box's most careful button, the one that changes nothing: OK, Cancel,
// Abort or No. A box nobody can answer answers this.
int CarefulAnswer(UINT style);
// Installs what the Help button opens (the Application's help at a context).
void SetMessageBoxHelp(HelpCallback callback);

// Every Show answers the button the user pressed. Error numbers are errno values.
class CMessageBox {
public:
    CMessageBox();

    // The string-table text of `id` (empty when there is none).
    int Show(unsigned id, UINT style);
    int ShowText(std::wstring_view text, UINT style);
    // The string `id` formatted with `text`.
    int ShowFormatted(unsigned id, std::wstring_view text);
    // The string `formatId` formatted with `name`, a line break, and string 562
    // formatted with the system's text for `error` (string 240 "None." when there is none).
    int ShowFileError(unsigned formatId, std::wstring_view name, int error, UINT style);
    // The same with the system's text itself (string 240 "None." when empty).
    int ShowFileError(unsigned formatId, std::wstring_view name, const std::wstring& reason, UINT style);
    // String 190 with the system's text for `error` (or "None.").
    int ShowSystemError(int error);
    // String 190 with the exception's text.
    int ShowException(const std::exception& exception);
    // String 563 with the exception's text: an action that failed and changed
    // nothing (running out of memory reads as the system's text for it).
    int ShowFailure(const std::exception& exception);
    // String 563 with the text of a COM result.
    int ShowComError(HRESULT result);

private:
    int Display(std::wstring text, UINT style);

    MessageBoxParams m_params;
};

} // namespace QV
