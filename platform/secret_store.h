// Keeps secrets such as the photo service's token with the desktop's secret
// service (libsecret), so that they never reach the settings file. Without a
// secret service nothing is kept and lookups find nothing.
#pragma once

#include <optional>
#include <string>

namespace QV::Platform {

class ISecretStore {
public:
    // False when no secret service took the secret.
    virtual bool Store(const std::wstring& name, const std::wstring& secret) = 0;
    // Nothing when the service holds no secret of that name or is not there.
    virtual std::optional<std::wstring> Lookup(const std::wstring& name) = 0;
    virtual void Clear(const std::wstring& name) = 0;

protected:
    ~ISecretStore() = default;
};

// The desktop's secret service, for the program's own secrets.
ISecretStore& DesktopSecretStore();

} // namespace QV::Platform
