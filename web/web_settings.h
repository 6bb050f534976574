// The options of a web gallery: the template set and style sheet, the grid of
// thumbnails on an index page, the pictures' border, the slide-show delay, the
// breadcrumb trail, the annotation lines under each thumbnail and the web
// view's display options. The same object lives in the settings section
// "WebOptions" (the web view and its options sheet), in the query of every
// preview address (CURLProperties) and in the gallery writer's settings.
#pragma once

#include "base/array_dword.h"
#include "base/property_archive.h"
#include "platform/win_types.h"

class CWebSettings {
public:
    static constexpr const wchar_t* kSection = L"WebOptions";

    CWebSettings() = default;
    CWebSettings(const CWebSettings&) = default;
    CWebSettings& operator=(const CWebSettings&) = default;
    virtual ~CWebSettings() = default;

    // Writes every option into the archive's current section (or its query),
    // in a fixed order; write failures are not reported.
    void Write(QV::IPropertyArchive& archive) const;
    // Reads the options back: one that is absent keeps its value, except the
    // annotation list, which is always rebuilt from the text read (so an absent
    // list reads as empty).
    void Read(QV::IPropertyArchive& archive);

    // Read and Write inside the section "WebOptions" of an archive on the
    // settings key. Load is false, with nothing read, when the section is not
    // there; Save is false when it cannot be written.
    bool Load(QV::IPropertyArchive& archive);
    bool Save(QV::IPropertyArchive& archive) const;

    bool operator==(const CWebSettings&) const = default;

    // The colour of the web view's background, 0x00BBGGRR.
    DWORD BackGround = 0xFFFFFF;
    // Image property ids written under each thumbnail: the title and the file type.
    QV::CArrayDWORD Annotations{11, 1};
    // Thumbnails per row and rows per index page; a template set may force
    // them. Index pages need at least one of each.
    LONG ImageColumns = 0;
    LONG ImageRows = 0;
    LONG ImageBorderWidth = 0;
    // Positions in the lists of template sets and style sheets; -1 is none.
    int TemplateSelection = 6;
    int StyleSheetSelection = 1;
    // The slide show's delay, in milliseconds.
    int Delay = 2000;
    // Display options of the web view.
    bool Frame = true;
    bool Shadow = true;
    // Only images a web page can show (and sub-folders) go into a written gallery.
    bool Image = false;
    bool FitImages = true;
    // The breadcrumb trail on index and image pages.
    bool BreadCrumbs = true;
};
