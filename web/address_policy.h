// The address rules of a gallery's pages. The page builder writes the same
// pages for the live preview, whose links are addresses of the program's URL
// scheme, and for the written gallery, whose links are relative addresses
// between its files; it never forms an address itself but asks a policy. A
// policy also chooses a folder's items, sizes their thumbnails and may
// decorate each finished page. CAddressPolicyPreview serves the preview; the
// gallery writer's rules are in web/gallery_address_policy.h.
#pragma once

#include <string>
#include <vector>

#include "base/referenced.h"
#include "platform/win_types.h"
#include "web/web_settings.h"

class CLoadAny;
class ImageLoaderRegistry;

namespace QV {
class Folder;
class FolderItem;
class ThumbnailCache;
} // namespace QV

// Addresses are plain text, not yet escaped for HTML; `fromIndex` is true when
// the page that will hold the address is an index, frame host or template
// page, false on an image page.
class CAddressPolicy {
public:
    virtual ~CAddressPolicy() = default;

    // An index page of the folder; page -1 is the folder's entry page.
    virtual std::wstring IndexPage(const std::wstring& folder, int page, bool fromIndex) = 0;
    virtual std::wstring ImagePage(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) = 0;
    // The entry page of a sub-folder.
    virtual std::wstring FolderPage(const std::wstring& folder, const std::wstring& subFolder, bool fromIndex) = 0;
    // A file's thumbnail picture on the given background (0x00BBGGRR).
    virtual std::wstring Thumbnail(const std::wstring& folder, const std::wstring& fileName, COLORREF background,
                                   bool fromIndex) = 0;
    // A file relative to the gallery's top folder.
    virtual std::wstring RootFile(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) = 0;
    // The file itself.
    virtual std::wstring File(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) = 0;
    // A style sheet, script or required file of the template set.
    virtual std::wstring AuxiliaryFile(const std::wstring& fileName, bool fromIndex) = 0;
    // The HTML of the breadcrumb trail to the folder.
    virtual std::wstring BreadCrumbs(const std::wstring& folder, bool fromIndex) = 0;
    virtual std::wstring HomeLink() = 0;
    // The item's thumbnail size in pixels; may load the item's thumbnail.
    virtual SIZE ThumbnailSize(QV::FolderItem& item, CLoadAny& loader) = 0;
    // The folder's items that the gallery shows, in order.
    virtual std::vector<QV::RefPtr<QV::FolderItem>> Items(QV::Folder& folder, bool cannotRecurse) = 0;
    // Changes the finished page, or leaves it.
    virtual void DecoratePage(std::wstring& page) = 0;
};

// The preview's policy: every address is one of the program's URL scheme
// carrying the request's gallery settings in its query ("QV231:///Index?...");
// the bytes of a name that are not UTF-8 travel in it as "%XX".
// Belongs to one request and runs on its thread.
class CAddressPolicyPreview : public CAddressPolicy {
public:
    // All three outlive the policy; the cache may be null (no cache).
    CAddressPolicyPreview(const CWebSettings& settings, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache);

    std::wstring IndexPage(const std::wstring& folder, int page, bool fromIndex) override;
    std::wstring ImagePage(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    std::wstring FolderPage(const std::wstring& folder, const std::wstring& subFolder, bool fromIndex) override;
    // The background with its top byte cleared travels as "bg".
    std::wstring Thumbnail(const std::wstring& folder, const std::wstring& fileName, COLORREF background,
                           bool fromIndex) override;
    // Both: the file's "file:" URI.
    std::wstring RootFile(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    std::wstring File(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    // The template file by name alone, without the settings.
    std::wstring AuxiliaryFile(const std::wstring& fileName, bool fromIndex) override;
    // A link to every folder on the way ("/home/", "/home/u/", ...), each after
    // "&nbsp;&gt;&nbsp;"; no home link.
    std::wstring BreadCrumbs(const std::wstring& folder, bool fromIndex) override;
    std::wstring HomeLink() override;
    // Looks an item that is not loaded up in the thumbnail cache first.
    SIZE ThumbnailSize(QV::FolderItem& item, CLoadAny& loader) override;
    // Sub-folders and files, by name: as in the written gallery, only those
    // in a web image format when the settings ask for images alone, and never
    // a file that a gallery written into the folder recorded as its own.
    std::vector<QV::RefPtr<QV::FolderItem>> Items(QV::Folder& folder, bool cannotRecurse) override;
    void DecoratePage(std::wstring& page) override;

private:
    // "QV231:///<page>?" followed by the settings and `extra` in one query.
    template <class AddValues>
    std::wstring Address(const wchar_t* page, AddValues addValues) const;

    const CWebSettings& m_settings;
    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
};
