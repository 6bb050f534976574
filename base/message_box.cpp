/*
 * Builds the text of a box from string-table formats and hands it, with the style, to the
 * installed host. Each Show function ends in Display, which turns to a host writing to stderr
 * while none is installed. The host and the Help callback are process-wide, set through the two
 * install functions.
 */
#include "base/message_box.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "base/text_format.h"
#include "platform/com_error.h"
#include "platform/file_handle.h"
#include "platform/seam.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kInvalidCacheFile = 190;
constexpr unsigned kNone = 240;
constexpr unsigned kOperatingSystemReports = 562;
constexpr unsigned kLowerLevelError = 563;
// No type bits are set, so CarefulAnswer masks this style (0x4010) to 0 and answers IDOK.
constexpr UINT kErrorStyle = MB_ICONHAND | MB_HELP;

// Without windows there is nobody to ask: the text is logged and the answer is the
// button that changes nothing.
class StandardErrorHost final : public IMessageBoxHost {
public:
    int ShowMessageBox(const MessageBoxParams& params) override
    {
        std::fprintf(stderr, "%s: %s\n", Platform::WideToUtf8(params.caption).c_str(),
                     Platform::WideToUtf8(params.text).c_str());
        return CarefulAnswer(params.style);
    }
};

StandardErrorHost g_standardErrorHost;
// Until the toolkit's host is installed, boxes go to the standard error stream.
Seam<IMessageBoxHost*> g_host{"MessageBoxHost"};
// Copied into a box by its constructor: a callback installed later does not reach boxes that
// already exist, whereas the host is looked up at each showing.
Seam<HelpCallback> g_help{"MessageBoxHelp"};

// The system's text for an error, or "None." when there is no error.
std::wstring SystemTextOrNone(int error)
{
    // Zero and negative numbers count as no error and are not looked up; a positive number whose
    // text comes back empty reads "None." as well.
    std::wstring text = error > 0 ? Platform::SystemErrorText(error) : std::wstring();
    return text.empty() ? FormatResourceString(kNone) : text;
}

} // namespace

int CarefulAnswer(UINT style)
{
    // Only the low four bits choose the buttons; icon, default button and Help bits must not
    // disturb the choice. For example 0x4013 masks to 0x3, MB_YESNOCANCEL, and answers IDCANCEL.
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

void SetMessageBoxHost(IMessageBoxHost* host) { g_host.Install(host); }

void SetMessageBoxHelp(HelpCallback callback) { g_help.Install(callback); }

CMessageBox::CMessageBox()
{
    m_params.helpCallback = g_help.Get();
    m_params.languageId = kLanguageId;
}

int CMessageBox::Display(std::wstring text, UINT style)
{
    // Only text and style are replaced, so the caption and help settings stay for the next showing
    // of the same object.
    m_params.text = std::move(text);
    m_params.style = style;
    IMessageBoxHost* host = g_host.Peek();
    return (host != nullptr ? host : &g_standardErrorHost)->ShowMessageBox(m_params);
}

int CMessageBox::Show(unsigned id, UINT style)
{
    const wchar_t* text = Platform::FindString(id);
    // A wstring cannot be built from a null pointer, so an unknown id becomes empty text; the box
    // is still shown.
    return Display(text ? text : L"", style);
}

int CMessageBox::ShowText(std::wstring_view text, UINT style) { return Display(std::wstring(text), style); }

int CMessageBox::ShowFormatted(unsigned id, std::wstring_view text)
{
    return Display(FormatResourceString(id, std::wstring(text)), kErrorStyle);
}

int CMessageBox::ShowFileError(unsigned formatId, std::wstring_view name, int error, UINT style)
{
    const std::wstring first = FormatResourceString(formatId, std::wstring(name));
    const std::wstring second = FormatResourceString(kOperatingSystemReports, SystemTextOrNone(error));
    return Display(first + L"\n" + second, style);
}

int CMessageBox::ShowFileError(unsigned formatId, std::wstring_view name, const std::wstring& reason, UINT style)
{
    const std::wstring first = FormatResourceString(formatId, std::wstring(name));
    const std::wstring second =
        FormatResourceString(kOperatingSystemReports, reason.empty() ? FormatResourceString(kNone) : reason);
    return Display(first + L"\n" + second, style);
}

int CMessageBox::ShowSystemError(int error)
{
    return Display(FormatResourceString(kInvalidCacheFile, SystemTextOrNone(error)), kErrorStyle);
}

int CMessageBox::ShowException(const std::exception& exception)
{
    return Display(FormatResourceString(kInvalidCacheFile, Platform::Utf8ToWide(exception.what())), kErrorStyle);
}

int CMessageBox::ShowFailure(const std::exception& exception)
{
    // The pointer form of dynamic_cast gives null for other exceptions instead of throwing.
    // Classes derived from std::bad_alloc match too.
    const std::wstring text = dynamic_cast<const std::bad_alloc*>(&exception) != nullptr
                                  ? Platform::SystemErrorText(ENOMEM)
                                  : Platform::Utf8ToWide(exception.what());
    return Display(FormatResourceString(kLowerLevelError, text), kErrorStyle);
}

int CMessageBox::ShowComError(HRESULT result)
{
    return Display(FormatResourceString(kLowerLevelError, Platform::ComErrorText(result)), kErrorStyle);
}

} // namespace QV
