// The print view's print job. So far only its print settings, which the print
// option pages edit: read from the section "PrintOptions" at start-up and
// written back there at shut-down with the application's settings.
#pragma once

#include <string>

#include "base/array_dword.h"
#include "base/property_archive.h"

class CPrintFolder {
public:
    static constexpr const wchar_t* kSection = L"PrintOptions";

    // How an image is turned to fit its cell best.
    enum Rotate { DontRotate = 0, RotateLeft = 1, RotateRight = 2 };

    // The archive is on the settings key; values that are missing keep what
    // they were. False when the section is not there.
    bool Load(QV::IPropertyArchive& archive);
    // False when the section cannot be written.
    bool Save(QV::IPropertyArchive& archive) const;

    bool operator==(const CPrintFolder&) const = default;

    int Columns = 3;
    int Rows = 3;
    int PrintRotateBest = DontRotate;
    bool PrintOnePerPage = false;
    bool PrintSelected = false;
    bool ShowHeader = true;
    bool ShowFooter = true;
    bool ShowPageNumbers = true;
    std::wstring Header;
    std::wstring Footer;
    // Image property ids printed under each image.
    QV::CArrayDWORD Annotations{0};
};
