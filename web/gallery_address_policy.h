// The written gallery's address rules: every address is relative between the
// files the gallery writer puts on disk, named as its options say (lower case,
// web-safe names, image pages and thumbnails in an auxiliary folder named after
// the entry page), and escaped as the path of an address. Also the writer's
// choice of items, the thumbnail sizes it recorded, its breadcrumb trail with a
// home link and the optional right-click protection of every page. The gallery
// writer derives from it and answers the three wizard questions below.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/product_addresses.h"
#include "web/address_policy.h"
#include "web/web_settings.h"

class CAddressPolicyGallery : public CAddressPolicy {
public:
    // The registry and the cache (which may be null) outlive the policy.
    CAddressPolicyGallery(const CWebSettings& settings, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache);

    // The file name of index page `page` (-1: the entry page) in the folder
    // being written: the title of OutputFile alone for the entry page, and for
    // page 0 when the folder has no frame host, else the title followed by
    // page + 1; with the extension FileExt, in lower case and web-safe as the
    // options say; the name FreeIndexName gives instead when the folder holds
    // another file under it. Not escaped.
    std::wstring IndexFileName(int page) const { return IndexFileNameIn(RelativeFolderPath(), page); }
    // The same in the folder `folders` of the gallery (named as
    // RelativeFolderPath names the folder being written).
    std::wstring IndexFileNameIn(const std::vector<std::wstring>& folders, int page) const;
    // The auxiliary folder's name: the title of OutputFile ("index").
    std::wstring AuxiliaryFolderName() const;
    // A relative address finished as the options say: lower case, web-safe
    // file name, escaped as an address path.
    std::wstring FinishAddress(std::wstring address) const;

    // *up* + the index file name; the folder is not used.
    std::wstring IndexPage(const std::wstring& folder, int page, bool fromIndex) override;
    // The file's name with FileExt as its extension; in the auxiliary folder
    // when there is one and the address is from an index page.
    std::wstring ImagePage(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    // *up* + sub-folder/entry page, every part web-safe as the options say.
    std::wstring FolderPage(const std::wstring& folder, const std::wstring& subFolder, bool fromIndex) override;
    // "_" + the file's name with the thumbnail format's extension (Type).
    std::wstring Thumbnail(const std::wstring& folder, const std::wstring& fileName, COLORREF background,
                           bool fromIndex) override;
    // The root prefix + the name.
    std::wstring RootFile(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    // *up* + the name of the file's copy beside the index pages (CopyName).
    std::wstring File(const std::wstring& folder, const std::wstring& fileName, bool fromIndex) override;
    // The root prefix + the name without folder: auxiliary files live once, in
    // the gallery's top folder (in its auxiliary folder when there is one).
    std::wstring AuxiliaryFile(const std::wstring& fileName, bool fromIndex) override;
    // "Home" and a link to the entry page of every folder on the relative
    // folder path.
    std::wstring BreadCrumbs(const std::wstring& folder, bool fromIndex) override;
    std::wstring HomeLink() override;
    // The size recorded for the item's full path, else that of its thumbnail
    // made at ThumbCX × ThumbCY.
    SIZE ThumbnailSize(QV::FolderItem& item, CLoadAny& loader) override;
    // The items the options choose (images only, sub-folders when the writer
    // recurses and the set allows, but never its output folder nor a file it
    // wrote; the selection in the top folder when only selected items are
    // written), in the order of SortOrder and Assending; each is given its
    // gallery name.
    std::vector<QV::RefPtr<QV::FolderItem>> Items(QV::Folder& folder, bool cannotRecurse) override;
    // The name an item's image page and thumbnail are made from: the item's
    // own file name, unless their names would be those of an item listed
    // before it in the folder (photo.jpg beside photo.png; items whose names
    // are already their web names are listed first), of a picture copied
    // beside them or of an index page, once lower-cased and made web-safe as
    // the options say and compared in any case: then the first free of
    // "<title> (2)<extension>", "<title> (3)<extension>", .... Given out by
    // Items; a name it did not list is its own.
    std::wstring GalleryName(const std::wstring& folder, const std::wstring& fileName) const;
    // The name the copy of an item beside the index pages is made from: the
    // item's own file name, unless it would be, once lower-cased and made
    // web-safe as the options say and compared in any case, that of another
    // item's copy (My Photo.JPG beside my_photo.jpg) or of an index page: then
    // the first free of "<title> (2)<extension>", .... An item whose name is
    // already as the options make it keeps it. Given out by Items.
    std::wstring CopyName(const std::wstring& folder, const std::wstring& fileName) const;
    // With DisableRightClick: a script before "</head>" that stops right
    // clicks on the pictures with an alert (string 544).
    void DecoratePage(std::wstring& page) override;

    // The writer's options that shape addresses (its settings, by name).
    std::wstring OutputFile = L"index.html";
    std::wstring Home = QV::GetProductAddresses().HomePage;
    std::wstring FileExt = L".html";
    LONG ThumbCX = 80;
    LONG ThumbCY = 80;
    // The thumbnail format's default extension.
    std::wstring Type = L"JPG";
    bool LowerCase = true;
    bool RemoveIllegal = true;
    bool DisableRightClick = false;
    bool AuxFolder = false;
    DWORD SortOrder = 0;
    bool Assending = true;

    // The gallery settings of the run (their "Image" choice is used here).
    CWebSettings m_webSettings;
    // The folder being written has a frame host page (set by BeginFolder).
    bool m_hasFrameHost = false;
    // 0 in the gallery's top folder, one more in each sub-folder.
    int m_subFolderDepth = 0;
    // The sizes of the thumbnails written, by the item's full path.
    std::map<std::wstring, SIZE> m_thumbnailSizes;

protected:
    // The names of the folders entered from the gallery's top folder, the top
    // folder's own name first.
    virtual const std::vector<std::wstring>& RelativeFolderPath() const = 0;
    // Sub-folders are written too.
    virtual bool Recurse() const = 0;
    // Only the selected items of the top folder are written.
    virtual bool SelectedOnly() const = 0;
    // The folder is where the writer puts its files: it is never written
    // as a part of the gallery (a gallery inside the folder it shows would
    // otherwise show itself, again and again).
    virtual bool IsOutputFolder(const std::wstring&) const { return false; }
    // The file is one the writer put there itself (an earlier gallery's page
    // or thumbnail written into the pictures' folder): never shown as a picture.
    virtual bool IsGalleryFile(const std::wstring&) const { return false; }
    // The name an index page named `name` takes in the folder `folders` of
    // the gallery: `name` itself unless the folder holds a file there that
    // the gallery may not replace (a page of the user's among the pictures).
    // The same answer for the same name all through a run.
    virtual std::wstring FreeIndexName(const std::vector<std::wstring>&, const std::wstring& name) const
    {
        return name;
    }

private:
    // "../" when the auxiliary folder is used and the page holding the address
    // is in it (an image page).
    std::wstring Up(bool fromIndex) const;
    // The auxiliary folder and "/" when it is used and the page holding the
    // address is beside it (an index page).
    std::wstring InAuxiliaryFolder(bool fromIndex) const;
    // From the page's folder to the gallery's top folder (its auxiliary folder
    // when there is one).
    std::wstring RootPrefix(bool fromIndex) const;

    // The index page's name before FreeIndexName: the title of OutputFile,
    // followed by `number` unless it is 0, with FileExt, finished as the
    // options say.
    std::wstring PlainIndexName(std::size_t number) const;
    // The file names of an item's image page and thumbnail made from `name`.
    std::wstring PageName(const std::wstring& name) const;
    std::wstring ThumbnailName(const std::wstring& name) const;
    // Gives the listed items of the folder their gallery names.
    void AssignGalleryNames(const std::wstring& folder, const std::vector<std::wstring>& names);

    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
    // The gallery names given out, by folder path and then by file name.
    std::map<std::wstring, std::map<std::wstring, std::wstring>> m_galleryNames;
    // The copies' names, the same way.
    std::map<std::wstring, std::map<std::wstring, std::wstring>> m_copyNames;
};
