// The web gallery's settings, which the web option pages edit: read from the
// section "WebOptions" at start-up and written back there at shut-down with
// the application's settings. The gallery's header and footer are the
// application's (section "Web"), not these.
#pragma once

#include "base/array_dword.h"
#include "base/property_archive.h"

class CWebSettings {
public:
    static constexpr const wchar_t* kSection = L"WebOptions";

    // The archive is on the settings key; values that are missing keep what
    // they were. False when the section is not there.
    bool Load(QV::IPropertyArchive& archive);
    // False when the section cannot be written.
    bool Save(QV::IPropertyArchive& archive) const;

    bool operator==(const CWebSettings&) const = default;

    // Positions in the gallery generator's template and style-sheet lists.
    int TemplateSelection = 0;
    int StyleSheetSelection = 0;
    // Only images and files a web page can show.
    bool Image = true;
    bool BreadCrumbs = true;
    int ImageColumns = 4;
    int ImageRows = 4;
    int ImageBorderWidth = 1;
    // The gallery's slide show, in milliseconds.
    int Delay = 5000;
    // Image property ids written under each image.
    QV::CArrayDWORD Annotations{0};
};
