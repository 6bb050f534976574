/*
 * Passes each request call on to a transfer object from the network module, turning wide text into
 * UTF-8 on the way in and back on the way out. The module is loaded under a lock by the first
 * request or address check, and later ones share it. A failure to load it reaches the caller as an
 * exception, not as a false result.
 */
#include "platform/internet_request.h"

#include <mutex>
#include <stdexcept>

#include "platform/internet_module.h"
#include "platform/program_module.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

#ifdef QV_BUILD_FOLDER_INTERNET_MODULE
constexpr const char* kBuildFolderInternetModule = QV_BUILD_FOLDER_INTERNET_MODULE;
#else
constexpr const char* kBuildFolderInternetModule = nullptr;
#endif

} // namespace

IInternetModule& InternetModule()
{
    // A failed load is tried again by the next call.
    static std::mutex loading;
    static IInternetModule* module = nullptr;
    // Held through the load, so a second thread waits and then finds the pointer set.
    const std::lock_guard lock(loading);
    if (module == nullptr)
        module = &LoadProgramModule<IInternetModule>(kInternetModuleName, kBuildFolderInternetModule,
                                                     kInternetModuleEntry, kInternetModuleVersion,
                                                     "The connection to the internet");
    return *module;
}

bool IsPermittedInternetAddress(std::wstring_view address) { return InternetAddressRefusal(address).empty(); }

std::wstring InternetAddressRefusal(std::wstring_view address)
{
    return Utf8ToWide(InternetModule().AddressRefusal(WideToUtf8(address)));
}

InternetRequest::InternetRequest(InternetLimits limits) : m_transfer(InternetModule().NewTransfer())
{
    // Set here, the limits are in place before any OpenUrl or SendRequest, as the module's
    // interface requires.
    m_transfer->SetLimits(limits.milliseconds, limits.bytes);
}

// Defined here because the header only declares IInternetTransfer, and deleting it needs the
// complete type.
InternetRequest::~InternetRequest() = default;

bool InternetRequest::OpenUrl(std::wstring_view address) { return m_transfer->OpenUrl(WideToUtf8(address)); }

bool InternetRequest::SendRequest(std::wstring_view address, std::wstring_view headers, uint64_t bodySize)
{
    return m_transfer->SendRequest(WideToUtf8(address), WideToUtf8(headers), bodySize);
}

bool InternetRequest::Write(const void* data, std::size_t size) { return m_transfer->Write(data, size); }

bool InternetRequest::EndRequest() { return m_transfer->EndRequest(); }

bool InternetRequest::Read(void* buffer, std::size_t size, std::size_t& read)
{
    return m_transfer->Read(buffer, size, read);
}

uint64_t InternetRequest::GetContentLength() const { return m_transfer->GetContentLength(); }

void InternetRequest::Close() { m_transfer->Close(); }

void InternetRequest::Cancel() { m_transfer->Cancel(); }

std::wstring InternetRequest::GetFailure() const { return Utf8ToWide(m_transfer->GetFailure()); }

} // namespace QV::Platform
