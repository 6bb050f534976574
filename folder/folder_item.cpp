#include "folder/folder_item.h"

#include <atomic>
#include <cerrno>
#include <cwctype>

#include "base/exceptions.h"
#include "base/fixed_block_pool.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image_stream.h"
#include "imaging/pixel_format.h"
#include "platform/content_type.h"
#include "platform/string_table.h"
#include "platform/system_time.h"

namespace QV {
namespace {

constexpr unsigned kUnknownFileNameId = 237;
constexpr unsigned kUnknownTypeId = 238;
constexpr unsigned kUnknownFilePathId = 239;

// Image property ids.
enum PropertyId : int {
    FileNameId = 0,
    FileTypeId = 1,
    FileSizeId = 2,
    FileModifiedDateId = 3,
    FileCreatedDateId = 4,
    FilePathId = 5,
    FileModifiedTimeId = 6,
    FileCreatedTimeId = 7,
    ImageWidthId = 8,
    ImageHeightId = 9,
    ImageDepthId = 10,
    TitleId = 11,
    ApertureId = 12,
    IsoSpeedId = 13,
    WhiteBalanceId = 14,
    ExposureTimeId = 15,
    FocalLengthId = 16,
    DateTakenId = 17,
    DescriptionId = 18,
    ObjectNameId = 19,
};

// The lines of an image's tooltip, in order; the description's line has no label.
constexpr int kImageTipIds[] = {TitleId,      ObjectNameId,    FileTypeId,      DateTakenId,    FileModifiedDateId,
                                FileSizeId,   ApertureId,      IsoSpeedId,      WhiteBalanceId, ExposureTimeId,
                                FocalLengthId, DescriptionId};
// What the file manager tells of anything else.
constexpr int kFileTipIds[] = {FileTypeId, FileModifiedDateId, FileSizeId};
constexpr int kFolderTipIds[] = {FileTypeId, FileModifiedDateId};

// Items are made on several threads (the user-interface thread, the thumbnail
// worker, the search).
DWORD NextSerialNumber()
{
    static std::atomic<DWORD> counter{0};
    return counter.fetch_add(1);
}

std::wstring LoadOrEmpty(unsigned id)
{
    const wchar_t* text = Platform::FindString(id);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

FILETIME ToLocal(const FILETIME& utc)
{
    FILETIME local = utc;
    Platform::FileTimeToLocalFileTime(utc, local);
    return local;
}

std::wstring LocalDate(const FILETIME& utc)
{
    return FormatDate(ToLocal(utc), kLanguageId, g_Application.Settings().ShortDates);
}

std::wstring LocalTime(const FILETIME& utc) { return FormatTime(ToLocal(utc), kLanguageId); }

bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

} // namespace

FixedBlockPool& FolderItem::Pool()
{
    // Never destroyed: items may still be released while static objects go.
    static FixedBlockPool* const pool = new FixedBlockPool(sizeof(FolderItem));
    return *pool;
}

void* FolderItem::operator new(std::size_t bytes)
{
    return bytes <= Pool().BlockBytes() ? Pool().Allocate() : ::operator new(bytes);
}

void FolderItem::operator delete(void* block, std::size_t bytes)
{
    if (bytes <= Pool().BlockBytes())
        Pool().Free(block);
    else
        ::operator delete(block);
}

FolderItem::FolderItem() : m_serialNumber(NextSerialNumber()) {}

FolderItem::FolderItem(const FolderItem& other) : Referenced(), m_serialNumber(other.m_serialNumber)
{
    CopyValues(other);
}

void FolderItem::CopyValues(const FolderItem& source)
{
    if (&source == this)
        return;
    m_creationTime = source.m_creationTime;
    m_lastWriteTime = source.m_lastWriteTime;
    m_image = source.m_image;
    m_relativeId = source.m_relativeId;
    m_parentFolder = source.m_parentFolder;
    m_fileAttributes = source.m_fileAttributes;
    m_serialNumber = source.m_serialNumber;
    m_size = source.m_size;
    m_shellAttributes = source.m_shellAttributes;
    m_extensionKey = source.m_extensionKey;
    m_iconIndex = source.m_iconIndex;
    m_animationCountdown = source.m_animationCountdown;
    m_currentPage = source.m_currentPage;
    m_flags = source.m_flags;
    m_imageFileCount = source.m_imageFileCount;
    m_cacheRow = source.m_cacheRow;
}

bool FolderItem::CanRename() const
{
    return (m_parentFolder.GetAttributesOf(m_relativeId.Get(), SFGAO_CANRENAME) & SFGAO_CANRENAME) != 0;
}

bool FolderItem::IsZip() const
{
    const std::wstring name = GetFileName();
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || name.size() - dot != 4)
        return false;
    std::wstring extension = name.substr(dot);
    for (auto& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".zip";
}

FILETIME FolderItem::GetDateTaken() const
{
    const FILETIME& taken = m_image->Properties.DateTaken;
    return IsZero(taken) ? m_creationTime : taken;
}

bool FolderItem::InitFromIdLists(LPITEMIDLIST relative, LPCITEMIDLIST parent, const CShellFolder& folder)
{
    m_relativeId.Attach(relative);
    if (parent != nullptr)
        m_parentId.Copy(parent);
    m_parentFolder = folder;
    return SUCCEEDED(FillAttributes());
}

bool FolderItem::InitFromPath(const std::wstring& path)
{
    CShellItem absolute;
    if (!absolute.ParseDisplayName(path))
        return false;
    if (absolute.GetIdCount() > 1) {
        CShellItem parent(absolute);
        parent.RemoveLastId();
        CShellFolder folder;
        if (FAILED(folder.Open(parent, true)))
            return false;
        absolute.KeepLastId();
        m_parentFolder = folder;
    } else {
        m_parentFolder = CShellDesktop();
    }
    m_relativeId = std::move(absolute);
    return SUCCEEDED(FillAttributes());
}

RefPtr<FolderItem> FolderItem::CreateMyDocumentsItem()
{
    LPITEMIDLIST documents = nullptr;
    if (FAILED(Platform::SHGetSpecialFolderLocation(Platform::CSIDL_PERSONAL, &documents)))
        return nullptr;
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    item->m_relativeId.Attach(documents);
    item->m_parentFolder = CShellDesktop();
    item->m_image->Create(10, 10, PixelFormat24);
    item->SetFlags(0, Image);
    return item;
}

std::wstring FolderItem::GetPropertyText(int id) const
{
    const ImageProperties& properties = m_image->Properties;
    switch (id) {
    case FileNameId: {
        const std::wstring name = GetDisplayName();
        return name.empty() ? LoadOrEmpty(kUnknownFileNameId) : name;
    }
    case FileTypeId: {
        const std::wstring type = GetTypeName();
        return type.empty() ? LoadOrEmpty(kUnknownTypeId) : type;
    }
    case FileSizeId:
        return FormatFileSize(m_size);
    case FileModifiedDateId:
        return LocalDate(m_lastWriteTime);
    case FileCreatedDateId:
        return LocalDate(m_creationTime);
    case FilePathId: {
        const std::wstring path = GetFilePath();
        return path.empty() ? LoadOrEmpty(kUnknownFilePathId) : path;
    }
    case FileModifiedTimeId:
        return LocalTime(m_lastWriteTime);
    case FileCreatedTimeId:
        return LocalTime(m_creationTime);
    case ImageWidthId:
        return std::to_wstring(properties.OriginalImageSize.cx);
    case ImageHeightId:
        return std::to_wstring(properties.OriginalImageSize.cy);
    case ImageDepthId: {
        const int32_t format = properties.OriginalBpp;
        return format >= 0 && format <= PixelFormat24 ? GetPixelFormatName(static_cast<PixelFormat>(format)) : L"8888";
    }
    case TitleId:
        return m_image->Title.empty() ? GetInFolderName() : m_image->Title;
    case ApertureId:
        return properties.FormatAperture();
    case IsoSpeedId:
        return properties.FormatIso();
    case WhiteBalanceId:
        return properties.FormatWhiteBalance();
    case ExposureTimeId:
        return properties.FormatExposure();
    case FocalLengthId:
        return properties.FormatFocalLength();
    case DateTakenId: {
        const FILETIME taken = GetDateTaken();
        return LocalDate(taken) + L" " + LocalTime(taken);
    }
    case DescriptionId:
        return m_image->Description;
    case ObjectNameId:
        return m_image->ObjectName;
    default:
        return {};
    }
}

bool FolderItem::GetPropertyTexts(const CArrayDWORD& ids, std::vector<std::wstring>& texts) const
{
    std::size_t position = 0;
    for (const DWORD entry : ids) {
        std::wstring text = GetPropertyText(static_cast<int>(entry & 0xFFFFu));
        if (position < texts.size())
            texts[position] = std::move(text);
        else
            texts.push_back(std::move(text));
        ++position;
    }
    return true;
}

bool FolderItem::GetPropertyLines(const CArrayDWORD& ids, std::wstring& lines) const
{
    std::vector<std::wstring> texts;
    if (!GetPropertyTexts(ids, texts))
        return false;
    lines.clear();
    for (const std::wstring& text : texts) {
        if (text.empty())
            continue;
        if (!lines.empty())
            lines += L"\r\n";
        lines += text;
    }
    return true;
}

void FolderItem::GetInfoTip(std::wstring& tip) const
{
    auto addLines = [this, &tip](const auto& ids) {
        for (const int id : ids) {
            const std::wstring text = GetPropertyText(id);
            if (text.empty())
                continue;
            if (!tip.empty())
                tip += L"\r\n";
            if (id != DescriptionId)
                tip += g_Application.GetPropertyName(id) + L": ";
            tip += text;
        }
    };
    tip.clear();
    if (IsImage())
        addLines(kImageTipIds);
    else if (!GetFilePath().empty())
        IsFolder() ? addLines(kFolderTipIds) : addLines(kFileTipIds);
}

std::wstring FolderItem::GetTypeText() const
{
    if (IsFolder())
        return Format(L"%d Items", m_imageFileCount);
    return m_image->Statistics;
}

std::wstring FolderItem::GetTypeName() const
{
    std::wstring type = GetTypeText();
    if (type.empty()) {
        const std::wstring path = GetFilePath();
        if (!path.empty())
            type = Platform::TypeNameOfFile(path);
    }
    return type;
}

void FolderItem::GetTagSet(TagSet& tags) const
{
    tags = IsImage() ? TagSet(m_image->Tags) : TagSet();
}

namespace {

// The shell attributes an item keeps.
constexpr DWORD kKeptAttributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK | SFGAO_GHOSTED;

} // namespace

HRESULT FolderItem::FillAttributes()
{
    constexpr DWORD kRemovableDrive = SFGAO_FOLDER | SFGAO_REMOVABLE;
    if (m_parentFolder.IsNull())
        return E_POINTER;
    LPCITEMIDLIST list = m_relativeId.Get();

    // A removable drive is not read, so that listing the drives does not spin them up.
    DWORD attributes = SFGAO_REMOVABLE;
    HRESULT hr = m_parentFolder->GetAttributesOf(1, &list, &attributes);
    if (SUCCEEDED(hr) && (attributes & SFGAO_REMOVABLE) != 0) {
        attributes = kRemovableDrive;
    } else {
        attributes = kKeptAttributes;
        hr = m_parentFolder->GetAttributesOf(1, &list, &attributes);
        if (FAILED(hr))
            attributes = 0;
    }

    WIN32_FIND_DATAW data;
    const bool found = (attributes & SFGAO_FILESYSTEM) != 0 &&
                       SUCCEEDED(Platform::SHGetDataFromIDListW(m_parentFolder.get(), list, Platform::SHGDFIL_FINDDATA, &data));
    KeepAttributes(attributes, found ? &data : nullptr);
    m_extensionKey = Application::GetExtensionKey(GetFileName());
    return hr;
}

void FolderItem::FillAttributes(DWORD shellAttributes, const WIN32_FIND_DATAW& data)
{
    KeepAttributes(shellAttributes & kKeptAttributes, (shellAttributes & SFGAO_FILESYSTEM) != 0 ? &data : nullptr);
    // A listed child's ID holds its on-disk name: the shell need not name it.
    Platform::ItemIdKind kind{};
    std::string_view name;
    if (Platform::ILGetCount(m_relativeId.Get()) == 1 && Platform::ReadItemId(m_relativeId.Get(), kind, name) &&
        kind == Platform::ItemIdKind::Name)
        m_extensionKey = Application::GetExtensionKeyOfFileName(name);
    else
        m_extensionKey = Application::GetExtensionKey(GetFileName());
}

void FolderItem::KeepAttributes(DWORD shellAttributes, const WIN32_FIND_DATAW* data)
{
    m_shellAttributes = shellAttributes;
    if (data != nullptr) {
        m_creationTime = data->ftCreationTime;
        m_lastWriteTime = data->ftLastWriteTime;
        m_fileAttributes = data->dwFileAttributes;
        m_size = (static_cast<uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
    }
}

bool FolderItem::Rename(const std::wstring& newName, int* error)
{
    if (error != nullptr)
        *error = 0;
    if (m_parentFolder.IsNull())
        return false;
    LPITEMIDLIST renamed = nullptr;
    // A file on disk is renamed by the system call, which leaves its reason
    // in errno; nothing else is called before it is read.
    errno = 0;
    if (FAILED(m_parentFolder->SetNameOf(m_relativeId.Get(), newName, SHGDN_NORMAL, &renamed))) {
        if (error != nullptr)
            *error = errno;
        return false;
    }
    m_relativeId.Attach(renamed);
    m_extensionKey = g_Application.GetExtensionKey(GetFileName());
    return true;
}

HRESULT FolderItem::GetDropTarget(CShellItem& target) const
{
    CShellItem absolute = GetAbsoluteItem();
    if (absolute.IsNull() || m_parentFolder.IsNull())
        return E_FAIL;
    target = std::move(absolute);
    return S_OK;
}

RefPtr<Folder> FolderItem::OpenAsFolder(bool showHidden) const
{
    if (IsZip())
        return nullptr;
    RefPtr<Folder> folder(new RefObj<Folder>(showHidden));
    if (IsLink()) {
        CShellItem target;
        if (FAILED(m_parentFolder.ResolveLink(m_relativeId.Get(), target)) || !folder->Open(target))
            return nullptr;
        return folder;
    }
    CShellFolder bound;
    if (FAILED(bound.BindToObject(m_parentFolder, m_relativeId.Get(), false)) || !folder->OpenShellFolder(bound))
        return nullptr;
    return folder;
}

void FolderItem::GetDrawInfo(FolderItemDrawInfo& info, bool withImage) const
{
    info.isFolder = IsFolder();
    info.isImage = IsImage();
    info.isFolderPreview = IsFolderPreview();
    info.hasIptc = (m_image->Flags & ImageFlagIptc) != 0;
    info.hasXmp = (m_image->Flags & ImageFlagXmp) != 0;
    info.hasExif = (m_image->Flags & ImageFlagExif) != 0;
    info.hasIccProfile = (m_image->Flags & ImageFlagIcc) != 0;
    info.imageFlag4 = (m_image->Flags & 4) != 0;
    info.isLink = IsLink();
    info.isGhosted = IsGhosted();
    info.onPhotoService = IsOnPhotoService();
    info.imageFileCount = m_imageFileCount;
    info.iconIndex = m_iconIndex;
    info.pageCount = static_cast<int32_t>(m_image->Pages.size());
    info.currentPage = m_currentPage;
    if (withImage)
        info.image = m_image;
}

QV::Image& FolderItem::LoadImage(QV::Image& image, CLoadAny& loader, IStatus& status) const
{
    bool loaded = false;
    {
        ImageStream<IImageStream, 0> sink(image);
        try {
            loaded = loader.LoadFile(GetFilePath(), sink, status);
        } catch (const invalid_file&) {
            loaded = false;
        }
    }
    if (!loaded)
        image.Free();
    return image;
}

bool FolderItem::IsWebFormat(const ImageLoaderRegistry& registry) const
{
    if (IsFolder())
        return false;
    std::wstring format = m_image->Pages.empty() ? std::wstring() : m_image->LoaderName;
    if (format.empty())
        format = PathFindExtension(GetFileName());
    const IImageLoaderFactory* factory = registry.FindByKey(format);
    return factory != nullptr && (factory->GetFlags() & IImageLoaderFactory::FlagWebFormat) != 0;
}

CShellItem FolderItem::GetAbsoluteItem() const
{
    CShellItem absolute(m_parentFolder);
    absolute.Append(m_relativeId.Get());
    return absolute;
}

bool FolderItem::BeginLoad(FolderItemLoader& job)
{
    if (IsLoaded())
        return false;
    job.m_item.CopyValues(*this);
    job.m_path = GetFilePath();
    SetFlags(0, LoadPending);
    return true;
}

bool FolderItem::EndLoad(const FolderItemLoader& job)
{
    if (job.m_imageLoaded) {
        SetFlags(0, Image);
        m_image = job.m_item.m_image;
    }
    if (job.m_previewMade) {
        SetFlags(0, FolderPreview);
        m_image = job.m_item.m_image;
    }
    m_imageFileCount = job.m_imageFileCount;
    m_iconIndex = job.m_item.m_iconIndex;
    SetFlags(LoadPending, Loaded);
    return true;
}

} // namespace QV
