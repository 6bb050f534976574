/*
 * Forms the preview's addresses and picks and sizes the items it shows. Most page addresses go
 * through Address, which writes the gallery settings first and lets a lambda add the request's own
 * values, then escapes raw name bytes over the whole text. Files of the folder are addressed by
 * file URI instead, and template files by a query without settings. FolderPage and BreadCrumbs
 * build on IndexPage. The fromIndex arguments have no effect on the result, since these addresses
 * are absolute.
 */
#include "web/address_policy.h"

#include <algorithm>

#include "base/path_helpers.h"
#include "base/product_addresses.h"
#include "base/xml_escape.h"
#include "folder/folder.h"
#include "folder/folder_sort.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "platform/shell_namespace.h"
#include "web/gallery_picture.h"
#include "web/gallery_record.h"
#include "web/url_properties.h"

namespace {

// The bytes of a name that are not UTF-8, which its wide text keeps as
// U+DC80 + byte, as "%XX": the page's text is UTF-8, which has no place for
// them, and the view hands such an escape back as the byte itself.
std::wstring EscapePreviewNameBytes(const std::wstring& address)
{
    constexpr wchar_t kFirstByte = 0xDC80;
    constexpr wchar_t kLastByte = 0xDCFF;
    constexpr const wchar_t* kHexDigits = L"0123456789ABCDEF";
    std::wstring escaped;
    escaped.reserve(address.size());
    for (const wchar_t c : address) {
        // Characters outside the range pass unchanged. One inside it gives back its byte when
        // 0xDC00 is taken off: U+DCE9 becomes 0xE9 and is written as "%E9".
        if (c < kFirstByte || c > kLastByte) {
            escaped.push_back(c);
            continue;
        }
        const unsigned byte = static_cast<unsigned>(c - 0xDC00);
        escaped.push_back(L'%');
        escaped.push_back(kHexDigits[byte >> 4]);
        escaped.push_back(kHexDigits[byte & 0xF]);
    }
    return escaped;
}

} // namespace

CAddressPolicyPreview::CAddressPolicyPreview(const CWebSettings& settings, const ImageLoaderRegistry& registry,
                                             QV::ThumbnailCache* cache)
    : m_settings(settings), m_registry(registry), m_cache(cache)
{
}

template <class AddValues>
std::wstring CAddressPolicyPreview::Address(const wchar_t* page, AddValues addValues) const
{
    CURLProperties query;
    m_settings.Write(query);
    // The caller's values follow the settings in the same query, so both reach the request that
    // answers the address.
    addValues(query);
    return EscapePreviewNameBytes(std::wstring(L"QV231:///") + page + L"?" + query.ToString());
}

std::wstring CAddressPolicyPreview::IndexPage(const std::wstring& folder, int page, bool)
{
    return Address(L"Index", [&](CURLProperties& query) {
        query.WriteInt(L"idx", page);
        query.WriteString(L"loc", folder);
    });
}

std::wstring CAddressPolicyPreview::ImagePage(const std::wstring& folder, const std::wstring& fileName, bool)
{
    return Address(L"Image", [&](CURLProperties& query) {
        query.WriteString(L"loc", folder);
        query.WriteString(L"Name", fileName);
    });
}

std::wstring CAddressPolicyPreview::FolderPage(const std::wstring& folder, const std::wstring& subFolder, bool)
{
    std::wstring path = folder;
    QV::AppendPath(path, subFolder);
    // The sub-folder is joined to the path first, so "loc" names it in full; -1 asks for its entry
    // page.
    return IndexPage(path, -1, true);
}

std::wstring CAddressPolicyPreview::Thumbnail(const std::wstring& folder, const std::wstring& fileName,
                                              COLORREF background, bool)
{
    return Address(L"Thumbnail", [&](CURLProperties& query) {
        query.WriteString(L"loc", folder);
        query.WriteString(L"Name", fileName);
        // Keeps the three colour bytes: 0xFF336699 travels as 0x00336699.
        query.WriteDword(L"bg", background & 0x00FFFFFFu);
    });
}

std::wstring CAddressPolicyPreview::RootFile(const std::wstring& folder, const std::wstring& fileName, bool fromIndex)
{
    return File(folder, fileName, fromIndex);
}

std::wstring CAddressPolicyPreview::File(const std::wstring& folder, const std::wstring& fileName, bool)
{
    std::wstring path = folder;
    QV::AppendPath(path, fileName);
    return QV::Platform::FileUriOf(path);
}

std::wstring CAddressPolicyPreview::AuxiliaryFile(const std::wstring& fileName, bool)
{
    CURLProperties query;
    query.WriteString(L"name", fileName);
    return EscapePreviewNameBytes(L"QV231:///File?" + query.ToString());
}

std::wstring CAddressPolicyPreview::BreadCrumbs(const std::wstring& folder, bool)
{
    std::wstring trail;
    // An absolute path keeps its root: its first link is to "/<first part>/".
    std::wstring accumulated = !folder.empty() && folder.front() == L'/' ? L"/" : L"";
    std::size_t start = 0;
    while (start < folder.size()) {
        // Without a further slash find gives npos, which min cuts to the size, so the last part
        // needs no trailing slash. Then start becomes size + 1 and the loop ends.
        const std::size_t end = std::min(folder.find(L'/', start), folder.size());
        const std::wstring part = folder.substr(start, end - start);
        start = end + 1;
        // A leading or doubled slash gives an empty part, which gets no link.
        if (part.empty())
            continue;
        // The path grows from link to link: for "/home/u" it goes from "/" to "/home/" and then
        // "/home/u/". The link carries the whole path, its text just the part.
        QV::AppendPath(accumulated, part);
        accumulated += L'/';
        // Both the address and the part are escaped here because the result is HTML, unlike the
        // plain addresses of the other methods.
        trail += L"&nbsp;&gt;&nbsp;<a Target='_top' href='" + QV::PageTextEscape(IndexPage(accumulated, -1, true)) +
                 L"'>" + QV::PageTextEscape(part) + L"</a>";
    }
    return trail;
}

std::wstring CAddressPolicyPreview::HomeLink() { return QV::GetProductAddresses().HomePage; }

SIZE CAddressPolicyPreview::ThumbnailSize(QV::FolderItem& item, CLoadAny&)
{
    // The loader is not used: an item found neither loaded nor in the cache is sized by
    // GalleryPictureSize as it stands.
    if (!item.IsLoaded() && m_cache != nullptr)
        m_cache->Lookup(item);
    return QV::GalleryPictureSize(item);
}

std::vector<QV::RefPtr<QV::FolderItem>> CAddressPolicyPreview::Items(QV::Folder& folder, bool)
{
    // Filtering and sorting work on this copied list, so the folder's own list keeps its items and
    // order.
    std::vector<QV::RefPtr<QV::FolderItem>> items = folder.CopyItems();
    // A gallery written into the folder left its pages and thumbnails there:
    // they are not pictures of the folder, as the writer's walk knows too.
    const CGalleryRecords written(folder.GetPath());
    {
        // Held while the items' properties are read for the filter, and released before the sort.
        QV::CAutoLock lock(folder.GetLock());
        std::erase_if(items, [&](const QV::RefPtr<QV::FolderItem>& item) {
            // Sub-folders stay whatever the image setting says; the two tests below are for files.
            if (item->IsFolder())
                return false;
            return (m_settings.Image && !item->IsWebFormat(m_registry)) || written.Contains(item->GetFilePath());
        });
    }
    folder.Sort(items, QV::ArrangeByName, true);
    return items;
}

void CAddressPolicyPreview::DecoratePage(std::wstring&) {}
