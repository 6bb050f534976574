// The addresses the program names to the user: its home page (the help
// menu's home page, the about box, the crash report, the galleries' home
// link) and the e-mail address bug reports go to. They are settings supplied
// when the program is installed (section "Addresses" of the settings key),
// read once at start-up and never written; until then, and in a process that
// reads none, the placeholders of base/version.h, which reach nobody.
#pragma once

#include <string>

#include "base/property_archive.h"
#include "base/version.h"

namespace QV {

struct ProductAddresses {
    // A web address ("https://...").
    std::wstring HomePage = kWebSite;
    // An e-mail address.
    std::wstring Support = kSupportAddress;

    bool operator==(const ProductAddresses&) const = default;

    // Reads "HomePage" and "SupportAddress" of the section "Addresses"; a
    // missing or empty value keeps what it was.
    void Read(IPropertyArchive& archive);
    // The settings key's values over the placeholders.
    static ProductAddresses Load();
};

// The addresses every caller uses from now on (start-up; tests). Safe from
// any thread; readers get a copy.
void SetProductAddresses(const ProductAddresses& addresses);
ProductAddresses GetProductAddresses();

} // namespace QV
