// The user's choices for printing a folder of images and for contact sheets:
// grid, one image per page, selected images only, orientation, rotation for
// best fit, margins, header, footer, page numbers, the annotation lines under
// each image, background colour, text centring and word wrap. The print job
// (tools/print_folder.h) holds them and lays its pages out by them; the print
// options sheet and the page setup edit them; the print view keeps them in
// the settings section "PrintOptions", the contact-sheet tool a copy of its own.
#pragma once

#include <string>

#include "base/array_dword.h"
#include "base/property_archive.h"
#include "platform/win_types.h"

class CPrintOptions {
public:
    // The settings section of the print view's options.
    static constexpr const wchar_t* kSection = L"PrintOptions";

    // How an image is turned to fit its cell best: any other positive value turns right.
    enum Rotate { DontRotate = 0, RotateLeft = 1, RotateRight = 2 };

    // The defaults, with the header and footer texts from the string table.
    CPrintOptions();

    bool operator==(const CPrintOptions& other) const;

    // Annotation lines centred under the image, else left-aligned.
    bool Center = true;
    // Each item drawn from its file instead of its thumbnail; set only while
    // printing, never stored.
    bool LoadFullImages = false;
    bool PrintLandscape = false;
    bool PrintOnePerPage = false;
    bool PrintSelected = false;
    // Stored and read back; nothing else uses them.
    bool Shadow = true;
    bool Frame = true;
    bool ShowFooter = true;
    bool ShowHeader = true;
    bool ShowPageNumbers = true;
    // Annotation lines wrap at word breaks, else they end with an ellipsis.
    bool WordWrap = true;
    // The printable area's colour, and what transparent image parts show.
    COLORREF ColorBackGround = 0xFFFFFF;
    // Layout sizes in device units, made again by every layout.
    int FooterBand = 80;
    int HeaderBand = 160;
    int Spacing = 20;
    int PrintRotateBest = DontRotate;
    // The property ids whose texts are printed under each image, in order.
    QV::CArrayDWORD Annotations{11, 1, 18};
    std::wstring Footer;
    std::wstring Header;
    // Thousandths of an inch.
    RECT PrintMargin{1000, 1000, 1000, 1000};
    int Columns = 3;
    int Rows = 3;
};

// Writes the options into the archive's current section.
void WriteOptions(const CPrintOptions& options, QV::IPropertyArchive& archive);
// Reads them from the archive's current section: a missing value keeps its
// field, except "Annotations", whose text (empty when missing) always
// replaces the list.
void ReadOptions(QV::IPropertyArchive& archive, CPrintOptions& options);
