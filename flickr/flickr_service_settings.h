// What identifies the program to the photo service and where the service
// lives: the API key, the shared secret that signs requests, and the
// addresses of its API, its web pages and its image farms. They are settings
// supplied when the program is installed (section "FlickrService" of the
// settings key), empty until then, never part of the code; the program reads
// them at start-up and never writes them.
#pragma once

#include <string>

#include "base/property_archive.h"

struct FlickrServiceSettings {
    // 32 lower-case hexadecimal digits, sent with every call.
    std::wstring ApiKey;
    // 16 lower-case hexadecimal digits; it only enters signatures.
    std::wstring SharedSecret;
    // Scheme and host of the API ("https://api.example"): the REST calls and
    // the upload go there.
    std::wstring ApiAddress;
    // Scheme and host of the service's web pages: authorisation, photo pages.
    std::wstring WebAddress;
    // Scheme and host of the image farms with "%s" where the farm number goes.
    std::wstring FarmAddress;

    bool operator==(const FlickrServiceSettings&) const = default;

    // Why the service cannot be asked with these settings, for the user: the
    // values of the section that are missing ("The photo service is not set
    // up: the settings section “FlickrService” has no ApiKey, ApiAddress.").
    // Empty when every value is there.
    std::wstring SetUpProblem() const;

    // Reads the section "FlickrService" of the archive; missing values stay
    // as they were. An address loses a trailing '/', since paths are added.
    void Read(QV::IPropertyArchive& archive);
    // The settings of the settings key; all empty when nothing is installed.
    static FlickrServiceSettings Load();
};

// The settings every request uses from now on (start-up; tests). Safe from
// any thread; readers get a copy.
void SetFlickrServiceSettings(const FlickrServiceSettings& settings);
FlickrServiceSettings GetFlickrServiceSettings();
