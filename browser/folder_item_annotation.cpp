/*
 * Turns the flags of an item's draw record into marker words, or into a plain yes or no. Both
 * functions walk the same table, whose order is the order of the words, so a marker added there
 * reaches the text and the test together. The page count stands outside the table and is handled
 * by each function itself.
 */
#include "browser/folder_item_annotation.h"

#include <array>

namespace QV {

namespace {

struct Marker {
    bool set;
    const wchar_t* word;
};

// The markers in the order they are listed.
std::array<Marker, 8> Markers(const FolderItemDrawInfo& info)
{
    return {{{info.imageFlag4, L"Error"},
             {info.isLink, L"Link"},
             {info.isGhosted, L"Hidden"},
             {info.hasIptc, L"IPTC"},
             {info.hasXmp, L"XMP"},
             {info.hasExif, L"EXIF"},
             {info.hasIccProfile, L"ICC"},
             {info.onPhotoService, L"Flickr"}}};
}

}  // namespace

std::wstring FormatItemAnnotation(const FolderItemDrawInfo& info)
{
    if (info.isFolder)
        return {};
    std::wstring text;
    // The newline goes in front of a word once there is text, so the result has none at either
    // end: EXIF with three pages gives "EXIF\n3 Pages".
    const auto addLine = [&text](const std::wstring& line) {
        if (!text.empty())
            text += L'\n';
        text += line;
    };
    for (const Marker& marker : Markers(info))
        if (marker.set)
            addLine(marker.word);
    if (info.pageCount > 1)
        addLine(std::to_wstring(info.pageCount) + L" Pages");
    return text;
}

bool HasItemAnnotation(const FolderItemDrawInfo& info)
{
    for (const Marker& marker : Markers(info))
        if (marker.set)
            return true;
    return info.pageCount > 1;
}

}  // namespace QV
