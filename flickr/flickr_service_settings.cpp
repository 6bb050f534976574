/*
 * Loads the service settings from the settings key and keeps the copy that requests share. Load
 * fills a fresh value through Read, SetFlickrServiceSettings publishes it in g_settings, and
 * readers take copies. Until something is published the values are empty, which SetUpProblem turns
 * into a message.
 */
#include "flickr/flickr_service_settings.h"

#include <utility>

#include "base/application.h"
#include "base/guarded_value.h"
#include "base/property_archive_registry.h"

namespace {

QV::GuardedValue<FlickrServiceSettings> g_settings;

void ReadAddress(QV::IPropertyArchive& archive, std::wstring_view name, std::wstring& address)
{
    if (archive.ReadString(name, address))
        while (!address.empty() && address.back() == L'/')
            address.pop_back();
}

} // namespace

void FlickrServiceSettings::Read(QV::IPropertyArchive& archive)
{
    if (!archive.StartReadSection(L"FlickrService"))
        return;
    archive.ReadString(L"ApiKey", ApiKey);
    archive.ReadString(L"SharedSecret", SharedSecret);
    ReadAddress(archive, L"ApiAddress", ApiAddress);
    ReadAddress(archive, L"WebAddress", WebAddress);
    ReadAddress(archive, L"FarmAddress", FarmAddress);
    archive.EndReadSection();
}

std::wstring FlickrServiceSettings::SetUpProblem() const
{
    const std::pair<const wchar_t*, const std::wstring*> values[] = {
        {L"ApiKey", &ApiKey},         {L"SharedSecret", &SharedSecret}, {L"ApiAddress", &ApiAddress},
        {L"WebAddress", &WebAddress}, {L"FarmAddress", &FarmAddress},
    };
    std::wstring missing;
    // Names are joined in the order of the table, with a comma before each but the first.
    for (const auto& [name, value] : values)
        if (value->empty())
            missing += (missing.empty() ? L"" : L", ") + std::wstring(name);
    if (missing.empty())
        return std::wstring();
    return L"The photo service is not set up: the settings section “FlickrService” has no " + missing + L".";
}

FlickrServiceSettings FlickrServiceSettings::Load()
{
    FlickrServiceSettings settings;
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    // A key that cannot be opened is no error here: the empty settings are returned and reported
    // at the first call.
    if (archive.IsOpen())
        settings.Read(archive);
    return settings;
}

void SetFlickrServiceSettings(const FlickrServiceSettings& settings)
{
    g_settings.Set(settings);
}

FlickrServiceSettings GetFlickrServiceSettings()
{
    return g_settings.Get();
}
