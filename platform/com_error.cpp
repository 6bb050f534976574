/*
 * Turns an HRESULT into display text by trying a fixed table first, then the range of
 * interface-defined codes, and last a plain hexadecimal form, so every value gets a text.
 */
#include "platform/com_error.h"

#include "platform/format.h"

namespace QV::Platform {
namespace {

struct KnownResult {
    HRESULT result;
    const wchar_t* text;
};

constexpr KnownResult kKnownResults[] = {
    {E_NOTIMPL, L"Not implemented"},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_ABORT, L"Operation aborted"},
    {E_FAIL, L"Unspecified error"},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {E_ACCESSDENIED, L"Access is denied."},
    {E_HANDLE, L"The handle is invalid."},
    {E_OUTOFMEMORY, L"Not enough memory is available to complete this operation."},
    {E_INVALIDARG, L"The parameter is incorrect."},
    {HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION), L"No application is associated with the specified file for this operation."},
};

// The bounds are unsigned, as is the code compared with them: a failure HRESULT is negative when
// signed.
constexpr uint32_t kFirstInterfaceCode = 0x80040200u;
constexpr uint32_t kLastInterfaceCode = 0x8004FFFFu;

} // namespace

std::wstring ComErrorText(HRESULT result)
{
    for (const auto& known : kKnownResults)
        if (known.result == result)
            return known.text;
    const auto code = static_cast<uint32_t>(result);
    // The number counts from the start of the range: 0x80040205 gives "IDispatch error #5", and
    // the last code gives #65023.
    if (code >= kFirstInterfaceCode && code <= kLastInterfaceCode)
        return FormatString(L"IDispatch error #%d", static_cast<int>(code - kFirstInterfaceCode));
    return FormatString(L"Unknown error 0x%0lX", static_cast<unsigned long>(code));
}

} // namespace QV::Platform
