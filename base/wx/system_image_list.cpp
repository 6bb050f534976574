#include "base/wx/system_image_list.h"

#include <vector>

#include <wx/artprov.h>
#include <wx/image.h>

#include "base/wx/toolkit_globals.h"
#include "platform/content_type.h"

namespace {

// The theme's icon for a content type at `size`: the most specific name the
// theme has, else the generic file icon, else an empty picture, so that every
// index keeps its place.
wxBitmap TypeIcon(const std::string& contentType, int size)
{
    const wxSize wanted(size, size);
    wxBitmap bitmap;
    for (const std::string& name : QV::Platform::IconNamesOfContentType(contentType)) {
        bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_OTHER, wanted);
        if (bitmap.IsOk())
            break;
    }
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wanted);
    if (!bitmap.IsOk()) {
        wxImage empty(size, size);
        empty.InitAlpha();
        std::fill_n(empty.GetAlpha(), size * size, 0);
        bitmap = wxBitmap(empty);
    }
    if (bitmap.GetSize() != wanted)
        bitmap = wxBitmap(bitmap.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
    return bitmap;
}

void AddMissingIcons(wxImageList& list)
{
    const int size = list.GetSize().GetWidth();
    for (const std::string& type : QV::Platform::SystemIconContentTypesFrom(list.GetImageCount()))
        list.Add(TypeIcon(type, size));
}

} // namespace

namespace QV {

int GetSystemIconIndex(const std::string& contentType)
{
    return Platform::SystemIconIndexOf(contentType);
}

wxImageList* GetSystemImageList(bool small)
{
    wxImageList* list = small ? g_ToolkitGlobals.smallSystemImages.get() : g_ToolkitGlobals.largeSystemImages.get();
    if (list != nullptr)
        AddMissingIcons(*list);
    return list;
}

} // namespace QV
