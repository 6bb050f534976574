/*
 * Names the files of a written gallery and forms the relative addresses between them. Items
 * filters and sorts a folder, then has AssignGalleryNames give its files names that do not
 * collide; ImagePage, Thumbnail and File look those names up, so Items has to run for a folder
 * before its links are formed. Index pages lie in the gallery folder, image pages and thumbnails
 * in the auxiliary folder when AuxFolder is set, and the prefix helpers bridge the two. Addresses
 * then pass the same steps: case, illegal characters, URL form, raw bytes and protection against
 * being read as a scheme.
 */
#include "web/gallery_address_policy.h"

#include <algorithm>
#include <set>

#include "base/character_escape.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "base/xml_escape.h"
#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "web/gallery_picture.h"

namespace {

constexpr UINT kHomeStringId = 184;
constexpr UINT kRightClickDisabledStringId = 544;
// The longest title of the entry page a name is made from.
constexpr std::size_t kMaximumTitle = 260;

// Stops right clicks on the pictures; the alert's text is filled in afterwards.
constexpr const wchar_t* kRightClickScript =
    L"<script language=\"JavaScript\">\n"
    L"function disable_right_click(e)\n"
    L"{\n"
    L"    var browser = navigator.appName.substring(0, 9);\n"
    L"    var button = 0;\n"
    L"    if (browser == \"Microsoft\")\n"
    L"        button = event.button;\n"
    L"    else if (browser == \"Netscape\")\n"
    L"        button = e.which;\n"
    L"    if (button == 2 || button == 3) {\n"
    L"        alert(\"{{RightMouseClickIsDisabled}}\");\n"
    L"        return false;\n"
    L"    }\n"
    L"    return true;\n"
    L"}\n"
    L"function trap_images_mouse_events()\n"
    L"{\n"
    L"    for (var i = 0; i < document.images.length; i++)\n"
    L"        document.images[i].onmousedown = disable_right_click;\n"
    L"}\n"
    L"window.onload = trap_images_mouse_events;\n"
    L"</script>";

// A count of zero or less gives an empty text.
std::wstring Repeated(const std::wstring& text, int count)
{
    std::wstring result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// A relative address whose first part holds a ':' would be read as one with a
// scheme ("javascript:alert(1).jpg", "Re: trip.jpg"): "./" keeps it a path.
std::wstring KeptRelative(std::wstring address)
{
    // A colon after the first slash does no harm, so "a/b:c.jpg" stays as it is. Without a slash
    // the second find gives npos, which is greater than the position of a colon, and "./" is
    // added.
    const std::size_t colon = address.find(L':');
    if (colon != std::wstring::npos && colon < address.find(L'/'))
        address.insert(0, L"./");
    return address;
}

// A name that is not valid UTF-8 holds each byte of its invalid sequences
// as a character of its own, and the file is written under those bytes: the
// address names the same bytes, percent-encoded, so that it leads to that
// file (as UTF-8 text they would name another, which does not exist).
std::wstring WithRawBytesEncoded(const std::wstring& address)
{
    constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
    std::wstring encoded;
    encoded.reserve(address.size());
    for (const wchar_t c : address) {
        // A negative result marks an ordinary character, which is copied unchanged.
        if (const int byte = QV::Platform::EscapedFileNameByte(c); byte >= 0) {
            encoded += L'%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::wstring FileNameOf(const std::wstring& path)
{
    std::wstring name = path;
    QV::StripToFileName(name);
    return name;
}

} // namespace

CAddressPolicyGallery::CAddressPolicyGallery(const CWebSettings& settings, const ImageLoaderRegistry& registry,
                                             QV::ThumbnailCache* cache)
    : m_webSettings(settings), m_registry(registry), m_cache(cache)
{
}

std::wstring CAddressPolicyGallery::AuxiliaryFolderName() const
{
    std::wstring title = OutputFile;
    QV::GetFileTitle(title);
    return title;
}

std::wstring CAddressPolicyGallery::IndexFileNameIn(const std::vector<std::wstring>& folders, int page) const
{
    // Page -1 is the entry page and takes no number. Page 0 shares that plain name unless a frame
    // host occupies it. With the title "index" and the extension "htm", page 1 is "index2.htm",
    // and page 0 is "index1.htm" beside a frame host, otherwise "index.htm".
    const bool numbered = page >= 1 || (m_hasFrameHost && page >= 0);
    return FreeIndexName(folders, PlainIndexName(numbered ? static_cast<std::size_t>(page + 1) : 0));
}

std::wstring CAddressPolicyGallery::PlainIndexName(std::size_t number) const
{
    // Cut before the number and extension are added, so a long title cannot push them off and make
    // two pages share a name.
    std::wstring name = AuxiliaryFolderName().substr(0, kMaximumTitle);
    if (number > 0)
        name += std::to_wstring(number);
    // FileExt may be given with or without its dot; an empty one leaves the name without an
    // extension.
    if (!FileExt.empty() && FileExt.front() != L'.')
        name += L'.';
    name += FileExt;
    if (LowerCase)
        name = QV::Platform::LowerCase(name);
    if (RemoveIllegal)
        QV::MakeWebSafeFileName(name);
    return name;
}

std::wstring CAddressPolicyGallery::FinishAddress(std::wstring address) const
{
    if (LowerCase)
        address = QV::Platform::LowerCase(address);
    if (RemoveIllegal)
        QV::MakeWebSafeFileName(address);
    // The order matters: raw bytes are encoded after PathToUrl, so the "%" signs added for them do
    // not pass through it, and KeptRelative comes last because it must judge the first part in its
    // final form.
    return KeptRelative(WithRawBytesEncoded(QV::PathToUrl(address)));
}

// The way from the page holding the link to the gallery folder: an image page in the auxiliary
// folder has to climb one level, an index page none.
std::wstring CAddressPolicyGallery::Up(bool fromIndex) const { return AuxFolder && !fromIndex ? L"../" : L""; }

// The counterpart of Up: an index page has to step down into the auxiliary folder, while an image
// page already lies in it.
std::wstring CAddressPolicyGallery::InAuxiliaryFolder(bool fromIndex) const
{
    return AuxFolder && fromIndex ? AuxiliaryFolderName() + L"/" : L"";
}

std::wstring CAddressPolicyGallery::RootPrefix(bool fromIndex) const
{
    // The first level is the gallery's top folder itself, so three levels need two steps up and
    // one level none. With AuxFolder and the title "index", an image page three levels deep gets
    // "../../../index/", the index page beside it "../../index/".
    const int levels = static_cast<int>(RelativeFolderPath().size());
    std::wstring prefix = Repeated(L"../", std::max(levels - 1, 0));
    if (AuxFolder)
        prefix += (fromIndex ? L"" : L"../") + AuxiliaryFolderName() + L"/";
    return prefix;
}

std::wstring CAddressPolicyGallery::IndexPage(const std::wstring&, int page, bool fromIndex)
{
    // The folder argument is not used: the link leads to an index page of the folder being
    // written.
    return FinishAddress(Up(fromIndex) + IndexFileName(page));
}

std::wstring CAddressPolicyGallery::PageName(const std::wstring& name) const
{
    // The picture's extension is replaced, so "a.png" and "a.gif" would both lead to the same page
    // name. AssignGalleryNames prevents that by numbering the names it hands out.
    std::wstring page = FileNameOf(name);
    QV::ChangeExtension(page, FileExt);
    return page;
}

std::wstring CAddressPolicyGallery::ThumbnailName(const std::wstring& name) const
{
    // The underscore keeps the thumbnail apart from a picture of the same name when both lie in
    // one folder.
    std::wstring thumbnail = L"_" + FileNameOf(name);
    QV::ChangeExtension(thumbnail, Type);
    return thumbnail;
}

namespace {

// The name given to a file of a folder, or the file's own name when none was.
std::wstring GivenGalleryName(const std::map<std::wstring, std::map<std::wstring, std::wstring>>& given,
    const std::wstring& folder, const std::wstring& fileName)
{
    // Looked up with find, so asking for a folder or file without an assigned name adds no entry
    // to the maps.
    const auto names = given.find(folder);
    if (names == given.end())
        return fileName;
    const auto name = names->second.find(fileName);
    return name != names->second.end() ? name->second : fileName;
}

} // namespace

std::wstring CAddressPolicyGallery::GalleryName(const std::wstring& folder, const std::wstring& fileName) const
{
    return GivenGalleryName(m_galleryNames, folder, fileName);
}

std::wstring CAddressPolicyGallery::CopyName(const std::wstring& folder, const std::wstring& fileName) const
{
    // Kept apart from GalleryName: a picture's copy may keep its name while its page and thumbnail
    // need a number, or the other way round.
    return GivenGalleryName(m_copyNames, folder, fileName);
}

// Gives the folder's files two sets of names: one for their copies and one from which page and
// thumbnail names are made. All of them share the set of taken keys, filled in order with index
// pages, copies, and then pages and thumbnails, so earlier groups win a contested name. Calling it
// again for a folder replaces its former names.
void CAddressPolicyGallery::AssignGalleryNames(const std::wstring& folder, const std::vector<std::wstring>& names)
{
    // Compared as a web server on a case-blind disk would.
    const auto key = [this](std::wstring name) {
        // The same two changes in the same order as in FinishAddress, so names are compared in the
        // form they get in a link. Case folding comes on top: "A.jpg" and "a.jpg" collide even
        // when LowerCase is off.
        if (LowerCase)
            name = QV::Platform::LowerCase(name);
        if (RemoveIllegal)
            QV::MakeWebSafeFileName(name);
        return QV::Platform::FoldCase(name);
    };
    // Every index page the folder can have, with a frame host or without,
    // under the name it takes there.
    std::set<std::wstring> taken;
    // Number 0 is the unnumbered entry page. Three files reserve that name and the numbers 1 to 4,
    // enough for one file per page.
    for (std::size_t page = 0; page <= names.size() + 1; ++page)
        taken.insert(key(FreeIndexName(RelativeFolderPath(), PlainIndexName(page))));
    const auto numbered = [](const std::wstring& name, std::size_t number) {
        // The first try is the name itself; later ones put the number before the extension, so
        // "a.jpg" with 2 becomes "a (2).jpg".
        if (number == 1)
            return name;
        std::wstring stem = name;
        QV::ChangeExtension(stem, L"");
        return stem + QV::Format(L" (%d)", number) + QV::PathFindExtension(name);
    };

    // An item whose name is already its web name comes first: its copy keeps
    // the name (written into its own folder, the picture stays where it is),
    // and its page and thumbnail are named after it.
    std::vector<std::wstring> ordered;
    // Two passes over the same list: first the names that web naming leaves unchanged, then the
    // rest, each group in the given order. With LowerCase set, "A.jpg" and "a.jpg" are taken as
    // "a.jpg", "A.jpg", so the second becomes "A (2).jpg".
    for (const bool ownWebName : {true, false})
        for (const std::wstring& name : names) {
            std::wstring finished = LowerCase ? QV::Platform::LowerCase(name) : name;
            if (RemoveIllegal)
                QV::MakeWebSafeFileName(finished);
            if ((finished == name) == ownWebName)
                ordered.push_back(name);
        }

    // The copies first, then the pages and thumbnails beside them.
    std::map<std::wstring, std::wstring>& copies = m_copyNames[folder];
    copies.clear();
    for (const std::wstring& name : ordered) {
        const std::size_t last = 2 * (taken.size() + names.size()) + 2;
        for (std::size_t number = 1; number <= last; ++number) {
            const std::wstring candidate = numbered(name, number);
            // The insert is test and reservation in one: it fails on a taken key and otherwise
            // claims it for this copy.
            if (!taken.insert(key(candidate)).second)
                continue;
            copies[name] = candidate;
            break;
        }
    }

    std::map<std::wstring, std::wstring>& given = m_galleryNames[folder];
    given.clear();
    for (const std::wstring& name : ordered) {
        // Each number gives other names, so that a free one comes before
        // every taken name has been met twice.
        const std::size_t last = 2 * taken.size() + 2;
        for (std::size_t number = 1; number <= last; ++number) {
            const std::wstring candidate = numbered(name, number);
            const std::wstring page = key(PageName(candidate));
            const std::wstring thumbnail = key(ThumbnailName(candidate));
            // Both names must be free before either is claimed, because page and thumbnail share
            // one number. After "a.png" has taken "a.htm", "a.gif" fails here and gets "a
            // (2).gif", hence the page "a (2).htm".
            if (taken.contains(page) || taken.contains(thumbnail))
                continue;
            taken.insert(page);
            taken.insert(thumbnail);
            given[name] = candidate;
            break;
        }
    }
}

std::wstring CAddressPolicyGallery::ImagePage(const std::wstring& folder, const std::wstring& fileName, bool fromIndex)
{
    // The assigned name is looked up before the extension changes, since the map is keyed by the
    // file's own name.
    return FinishAddress(InAuxiliaryFolder(fromIndex) + PageName(GalleryName(folder, fileName)));
}

std::wstring CAddressPolicyGallery::FolderPage(const std::wstring&, const std::wstring& subFolder, bool fromIndex)
{
    // A copy of the current path with the sub-folder added, because the entry page's name is
    // worked out for the folder it lies in.
    std::vector<std::wstring> folders = RelativeFolderPath();
    folders.push_back(subFolder);
    std::wstring address = Up(fromIndex) + subFolder + L"/" + IndexFileNameIn(folders, -1);
    if (LowerCase)
        address = QV::Platform::LowerCase(address);
    // Otherwise the steps of FinishAddress, but with the cleaning meant for a path, as the address
    // holds a folder's name as well as a file's.
    if (RemoveIllegal)
        QV::MakeWebSafePath(address);
    return KeptRelative(WithRawBytesEncoded(QV::PathToUrl(address)));
}

std::wstring CAddressPolicyGallery::Thumbnail(const std::wstring& folder, const std::wstring& fileName, COLORREF,
                                              bool fromIndex)
{
    // The background is not part of the address; the thumbnail is found by its assigned name
    // alone.
    return FinishAddress(InAuxiliaryFolder(fromIndex) + ThumbnailName(GalleryName(folder, fileName)));
}

std::wstring CAddressPolicyGallery::RootFile(const std::wstring&, const std::wstring& fileName, bool fromIndex)
{
    return FinishAddress(RootPrefix(fromIndex) + fileName);
}

std::wstring CAddressPolicyGallery::File(const std::wstring& folder, const std::wstring& fileName, bool fromIndex)
{
    // Uses the copy's name, not the one behind page and thumbnail, and the way up to the gallery
    // folder, where the copy lies.
    return FinishAddress(Up(fromIndex) + CopyName(folder, fileName));
}

std::wstring CAddressPolicyGallery::AuxiliaryFile(const std::wstring& fileName, bool fromIndex)
{
    // Any folder in the template file's path is dropped, whereas RootFile keeps the one in its
    // argument.
    return FinishAddress(RootPrefix(fromIndex) + FileNameOf(fileName));
}

std::wstring CAddressPolicyGallery::BreadCrumbs(const std::wstring&, bool fromIndex)
{
    std::wstring trail = L"<a Target='_top' href='" + QV::PageTextEscape(HomeLink()) + L"'>" +
                         QV::PageTextEscape(QV::Platform::LoadString(kHomeStringId)) + L"</a>";
    const std::vector<std::wstring>& levels = RelativeFolderPath();
    const int count = static_cast<int>(levels.size());
    for (int i = 0; i < count; ++i) {
        // The path down to and including level i, from which the name of that folder's entry page
        // is worked out.
        const std::vector<std::wstring> folders(levels.begin(), levels.begin() + i + 1);
        const std::wstring address =
            FinishAddress(Repeated(L"../", count - i - 1) + Up(fromIndex) + IndexFileNameIn(folders, -1));
        trail += L"&nbsp;&gt;&nbsp;<a Target='_top' href='" + QV::PageTextEscape(address) + L"'>" +
                 QV::PageTextEscape(levels[static_cast<std::size_t>(i)]) + L"</a>";
    }
    return trail;
}

std::wstring CAddressPolicyGallery::HomeLink() { return Home; }

SIZE CAddressPolicyGallery::ThumbnailSize(QV::FolderItem& item, CLoadAny& loader)
{
    // A size already recorded for the file is returned without loading anything.
    const auto recorded = m_thumbnailSizes.find(item.GetFilePath());
    if (recorded != m_thumbnailSizes.end())
        return recorded->second;
    // The item may hold a thumbnail of another size: a copy is made at ours.
    QV::RefPtr<QV::FolderItem> copy(new QV::RefObj<QV::FolderItem>(item));
    // The copy must count as not loaded, or the thumbnail it took over could stand in for one of
    // ThumbCX by ThumbCY. The folder's own item keeps its state.
    copy->SetFlags(QV::FolderItem::Loaded | QV::FolderItem::LoadPending, 0);
    QV::LoadUnlistedItem(loader, *copy, m_cache, {ThumbCX, ThumbCY}, g_EmptySearchCriteria, false);
    return QV::GalleryPictureSize(*copy);
}

std::vector<QV::RefPtr<QV::FolderItem>> CAddressPolicyGallery::Items(QV::Folder& folder, bool cannotRecurse)
{
    std::vector<QV::RefPtr<QV::FolderItem>> items = folder.CopyItems();
    const bool subFolders = !cannotRecurse && Recurse();
    // The selection counts in the top folder alone; below it, files are taken whether selected or
    // not.
    const bool selectedOnly = SelectedOnly() && m_subFolderDepth == 0;
    {
        QV::CAutoLock lock(folder.GetLock());
        std::erase_if(items, [&](const QV::RefPtr<QV::FolderItem>& item) {
            // Folders go when the gallery does not descend or when they are its own output folder;
            // files go when they are not web images although images alone are wanted, or when they
            // belong to the gallery.
            if (item->IsFolder() ? !subFolders || IsOutputFolder(item->GetFilePath())
                                 : (m_webSettings.Image && !item->IsWebFormat(m_registry)) ||
                                       IsGalleryFile(item->GetFilePath()))
                return true;
            return selectedOnly && !item->IsSelected();
        });
    }
    // Sorted before the names are collected, so that among files competing for a name the numbers
    // follow the gallery's order.
    folder.Sort(items, static_cast<int>(SortOrder), Assending);
    std::vector<std::wstring> names;
    {
        QV::CAutoLock lock(folder.GetLock());
        for (const QV::RefPtr<QV::FolderItem>& item : items)
            names.push_back(item->GetFileName());
    }
    // Has to happen before the pages of this folder are built, since their links look these names
    // up.
    AssignGalleryNames(folder.GetPath(), names);
    return items;
}

void CAddressPolicyGallery::DecoratePage(std::wstring& page)
{
    if (!DisableRightClick)
        return;
    // The script goes in first because it brings the placeholder that the next step fills with the
    // alert's text; in the reverse order the placeholder would stay in the page. A page without
    // "</head>" gets no script.
    QV::ReplaceAll(page, L"</head>", std::wstring(kRightClickScript) + L"</head>\n");
    QV::ReplaceAll(page, L"{{RightMouseClickIsDisabled}}", QV::Platform::LoadString(kRightClickDisabledStringId));
}
