// The network module: libcurl, and the TLS, Kerberos, LDAP and SSH libraries
// it links, in a module of ours beside the program (platform/program_module.h),
// loaded with the first request or address check instead of at every start.
// InternetRequest (platform/internet_request.h) is the program's side; this is
// what the module does for it, in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QV::Platform {

// One request, as InternetRequest describes its calls.
class IInternetTransfer {
public:
    virtual ~IInternetTransfer() = default;
    // Before OpenUrl or SendRequest: the longest time the whole request may
    // take and the largest answer, in bytes; 0 for none.
    virtual void SetLimits(uint64_t milliseconds, uint64_t bytes) = 0;
    virtual bool OpenUrl(const std::string& address) = 0;
    virtual bool SendRequest(const std::string& address, const std::string& headers, uint64_t bodySize) = 0;
    virtual bool Write(const void* data, std::size_t size) = 0;
    virtual bool EndRequest() = 0;
    virtual bool Read(void* buffer, std::size_t size, std::size_t& read) = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual void Close() = 0;
    // Why the request failed, one English sentence for the user; empty while
    // it has not. Never holds the address's path or query.
    virtual std::string GetFailure() const = 0;
    // Ends the request from any thread: a call under way returns at once with
    // the request failed, and so does every later one.
    virtual void Cancel() = 0;
};

class IInternetModule {
public:
    // InternetAddressRefusal: why the address may not be reached, empty when
    // it may.
    virtual std::string AddressRefusal(const std::string& address) = 0;
    virtual std::unique_ptr<IInternetTransfer> NewTransfer() = 0;

protected:
    ~IInternetModule() = default;
};

inline constexpr const char* kInternetModuleName = "quorvandale-internet.so";
// The module's one exported function: the module for the interface version
// the program was built with, null for another.
inline constexpr const char* kInternetModuleEntry = "QuorvandaleInternetModule";
inline constexpr int kInternetModuleVersion = 3;
using InternetModuleEntry = IInternetModule* (*)(int version);

// The module, loaded on the first call; throws std::runtime_error (which file,
// why) when it cannot be loaded. Any thread.
IInternetModule& InternetModule();

} // namespace QV::Platform
