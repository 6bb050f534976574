#include "folder/legacy_cache.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "base/compress_file.h"
#include "base/exceptions.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "folder/folder.h"
#include "imaging/dib.h"
#include "imaging/image.h"
#include "imaging/pixel_format.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

// The header text of a "V1.3" file, with its zero byte.
constexpr char kHeaderText[] = "Quorvandale V2.0 Cache File V1.3\nThis File Cannot be edited!";
static_assert(sizeof(kHeaderText) == 61);
constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kExtendedHeaderBytes = 20;
constexpr const wchar_t* kCacheFileSuffix = L".qv";
constexpr SIZE kV13DefaultSize{100, 100};
constexpr SIZE kOldSize{80, 80};
constexpr uint32_t kOldVersion = 1;

// Limits on what a cache file may claim, far above anything a real one holds
// (thumbnails of a few hundred pixels a side), so that a damaged or hostile
// length fails cleanly instead of taking the memory it names.
constexpr uint32_t kMaxNameBytes = 32 * 1024;
constexpr uint32_t kMaxTextBytes = 1024 * 1024;
constexpr uint32_t kMaxIptcBytes = 16 * 1024 * 1024;
constexpr uint64_t kMaxBitmapBytes = 64 * 1024 * 1024;
constexpr uint32_t kMaxIdListBytes = 64 * 1024;
// All the bitmaps one import reads together, whatever the files claim.
constexpr uint64_t kImportBitmapBudget = 256 * 1024 * 1024;
// A packed bitmap's header and the largest palette before its rows.
constexpr uint64_t kDibHeaderBytes = 40 + 256 * 4;

// The largest packed bitmap of a thumbnail of `size` (32 bits a pixel); the
// overall cap for sizes that are none.
uint64_t BitmapBytesFor(SIZE size)
{
    if (size.cx <= 0 || size.cy <= 0)
        return kMaxBitmapBytes;
    return std::min(kMaxBitmapBytes, kDibHeaderBytes + 4 * static_cast<uint64_t>(size.cx) * static_cast<uint64_t>(size.cy));
}
constexpr uint32_t kMaxExtendedHeaderBytes = 1024 * 1024;
// Memory is taken in steps of this size as the bytes arrive, so that a length
// the stream cannot back costs at most one step.
constexpr std::size_t kReadStep = 1024 * 1024;


// Inflated bytes; reading none always succeeds.
bool ReadExact(CCompressFile& stream, void* buffer, std::size_t count)
{
    if (count == 0)
        return true;
    DWORD read = 0;
    return stream.Read(buffer, static_cast<DWORD>(count), &read) && read == count;
}

bool ReadDword(CCompressFile& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExact(stream, bytes, sizeof bytes))
        return false;
    value = LoadLE32(bytes);
    return true;
}

bool ReadBytes(CCompressFile& stream, uint64_t length, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    while (bytes.size() < length) {
        const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(length - bytes.size(), kReadStep));
        const std::size_t start = bytes.size();
        bytes.resize(start + step);
        if (!ReadExact(stream, bytes.data() + start, step))
            return false;
    }
    return true;
}

bool Skip(CCompressFile& stream, uint64_t length)
{
    uint8_t buffer[4096];
    while (length > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(length, sizeof buffer));
        if (!ReadExact(stream, buffer, step))
            return false;
        length -= step;
    }
    return true;
}

// A 32-bit length, then that many 8-bit characters; false beyond `cap`.
bool ReadText(CCompressFile& stream, uint32_t cap, std::string& text)
{
    uint32_t length = 0;
    if (!ReadDword(stream, length) || length > cap)
        return false;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(stream, length, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool RawSkip(CCompressFile& stream, uint32_t length)
{
    uint8_t buffer[4096];
    while (length > 0) {
        const uint32_t step = std::min<uint32_t>(length, sizeof buffer);
        if (!stream.RawRead(buffer, step))
            return false;
        length -= step;
    }
    return true;
}

// "<width>x<height>x<bits>" at the start of a statistics line.
bool ParseDimensions(const std::string& text, int& width, int& height, int& bits)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (int* value : {&width, &height, &bits}) {
        const auto [next, error] = std::from_chars(p, end, *value);
        if (error != std::errc())
            return false;
        p = next;
        if (value != &bits) {
            if (p == end || *p != 'x')
                return false;
            ++p;
        }
    }
    return true;
}

// The thumbnail block of a "V1.3" entry: a header of 40 bytes, the colour
// table that its bit count implies, then the rows.
bool DecodeV13Bitmap(const std::vector<uint8_t>& block, Image& image)
{
    constexpr std::size_t kInfoHeaderBytes = 40;
    if (block.size() < kInfoHeaderBytes)
        return false;
    DibParts parts;
    parts.Header = ReadBitmapInfoHeader(block.data());
    const PixelFormat format = GetPixelFormatFromBits(parts.Header.biBitCount);
    const std::size_t colours = IsPalettedFormat(format) ? static_cast<std::size_t>(GetPaletteSize(format)) * 4 : 0;
    if (block.size() < kInfoHeaderBytes + colours)
        return false;
    parts.Colours = block.data() + kInfoHeaderBytes;
    parts.ColourBytes = colours;
    parts.Bits = parts.Colours + colours;
    parts.BitsBytes = block.size() - kInfoHeaderBytes - colours;
    return Image::CopyFromDib(parts, image) && !image.Pages.empty();
}

bool IsCacheFileName(const std::wstring& name)
{
    const std::size_t suffix = std::wcslen(kCacheFileSuffix);
    if (name.size() <= suffix)
        return false;
    for (std::size_t i = 0; i < suffix; ++i) {
        wchar_t c = name[name.size() - suffix + i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kCacheFileSuffix[i])
            return false;
    }
    return true;
}

// Whether a path's last bytes are the cache files' suffix in any case.
bool HasCacheFileSuffix(const std::string& path)
{
    const std::size_t suffix = std::wcslen(kCacheFileSuffix);
    if (path.size() <= suffix)
        return false;
    for (std::size_t i = 0; i < suffix; ++i) {
        char c = path[path.size() - suffix + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (static_cast<wchar_t>(c) != kCacheFileSuffix[i])
            return false;
    }
    return true;
}

// The box names what ended reading: the exception's text, else nothing more
// ("None."), since a file that simply ends early leaves no system error.
void ShowFault(const LegacyCacheFault& fault)
{
    if (!fault.exceptionText.empty())
        CMessageBox().ShowException(std::runtime_error(fault.exceptionText));
    else
        CMessageBox().ShowSystemError(0);
}

// True the first time in this run that a fault of the file, as it is now
// (its time and size), is told; a file written again may be told again.
bool FirstFaultOf(const std::wstring& path)
{
    static std::mutex lock;
    static std::set<std::tuple<std::wstring, int64_t, uintmax_t>> told;
    const std::string native = Platform::WideToFileName(path);
    std::error_code error;
    const auto written = std::filesystem::last_write_time(native, error);
    const uintmax_t size = std::filesystem::file_size(native, error);
    std::lock_guard guard(lock);
    return told.emplace(path, static_cast<int64_t>(written.time_since_epoch().count()), size).second;
}

} // namespace

std::wstring LegacyNameKey(const std::wstring& name) { return Platform::FoldCase(name); }

LegacyNameMap MakeLegacyNameMap(const std::vector<RefPtr<FolderItem>>& items)
{
    LegacyNameMap names;
    for (const RefPtr<FolderItem>& item : items)
        names[LegacyNameKey(item->GetFileName())] = item;
    return names;
}

bool ReadLegacyCacheEntry(CCompressFile& stream, FolderItem& item, bool* applied, SIZE bound, uint64_t* budget)
{
    if (applied != nullptr)
        *applied = false;
    // The time, three words, the flags and a word; then six words, of which
    // the third and fourth give the bitmap's length.
    uint8_t block[28];
    uint8_t words[24];
    if (!ReadExact(stream, block, sizeof block) || !ReadExact(stream, words, sizeof words))
        return false;
    std::string statistics;
    std::string unused;
    uint32_t iptcLength = 0;
    if (!ReadText(stream, kMaxTextBytes, statistics) || !ReadText(stream, kMaxTextBytes, unused) ||
        !ReadDword(stream, iptcLength) || iptcLength > kMaxIptcBytes)
        return false;
    const uint64_t bitmapLength = static_cast<uint64_t>(LoadLE32(words + 8)) * LoadLE32(words + 12);
    // A thumbnail larger than the file says its thumbnails are is damage; and
    // however many entries claim their most, one import reads only so much.
    if (bitmapLength > BitmapBytesFor(bound) || (budget != nullptr && bitmapLength > *budget))
        return false;
    if (budget != nullptr)
        *budget -= bitmapLength;

    const FILETIME written{LoadLE32(block), LoadLE32(block + 4)};
    if (Platform::CompareFileTime(written, item.m_lastWriteTime) != 0)
        return Skip(stream, iptcLength + bitmapLength);

    std::vector<uint8_t> iptc;
    std::vector<uint8_t> bitmap;
    if (!ReadBytes(stream, iptcLength, iptc) || !ReadBytes(stream, bitmapLength, bitmap))
        return false;
    Image thumbnail;
    if (!DecodeV13Bitmap(bitmap, thumbnail))
        return false;
    if (bound.cx > 0 && bound.cy > 0 &&
        (thumbnail.Pages[0].GetWidth() > bound.cx || thumbnail.Pages[0].GetHeight() > bound.cy))
        return false;

    Image& image = *item.m_image;
    image.Pages = thumbnail.Pages;
    image.Statistics = Platform::AnsiToWide(statistics);
    int width = 0;
    int height = 0;
    int bits = 0;
    if (ParseDimensions(statistics, width, height, bits)) {
        image.Properties = ImageProperties();
        image.Properties.OriginalImageSize = SIZE{width, height};
        image.Properties.OriginalBpp = GetPixelFormatFromBits(bits);
    }
    image.Flags = 0;
    if (!iptc.empty())
        image.SetMetaData(MetaData(iptc.size(), MetaDataIptc, iptc.data()));
    item.SetFlags(0, FolderItem::Loaded | FolderItem::Image);
    if (applied != nullptr)
        *applied = true;
    return true;
}

int ReadLegacyCacheFile(const LegacyNameMap& names, const std::wstring& path, SIZE wanted,
                        const std::atomic<bool>& stop, std::vector<LegacyCacheFault>& faults, uint64_t* budget)
{
    uint64_t ownBudget = kImportBitmapBudget;
    if (budget == nullptr)
        budget = &ownBudget;
    CCompressFile file;
    if (!file.OpenRead(path))
        return 0;
    uint8_t header[kHeaderBytes];
    uint8_t countBytes[4];
    if (!file.RawRead(header, sizeof header) || std::memcmp(header, kHeaderText, sizeof kHeaderText) != 0 ||
        !file.RawRead(countBytes, sizeof countBytes))
        return 0;

    int count = 0;
    bool failed = false;
    try {
        uint32_t entries = LoadLE32(countBytes);
        bool sizeDiffers = wanted.cx != kV13DefaultSize.cx || wanted.cy != kV13DefaultSize.cy;
        SIZE stored = kV13DefaultSize;
        if (entries == 0) {
            uint8_t extended[kExtendedHeaderBytes];
            if (!file.RawRead(extended, sizeof extended))
                throw invalid_file("the extended header is cut short");
            const uint32_t length = LoadLE32(extended);
            if (length > kMaxExtendedHeaderBytes ||
                (length > kExtendedHeaderBytes && !RawSkip(file, length - kExtendedHeaderBytes)))
                throw invalid_file("the extended header is longer than the file");
            entries = LoadLE32(extended + 8);
            stored = SIZE{static_cast<int32_t>(LoadLE32(extended + 12)), static_cast<int32_t>(LoadLE32(extended + 16))};
            sizeDiffers = stored.cx != wanted.cx || stored.cy != wanted.cy;
        }
        ScopeObj<FolderItem> unused;
        for (uint32_t i = 0; i < entries && !failed && !stop.load(); ++i) {
            std::string name;
            if (!ReadText(file, kMaxNameBytes, name)) {
                failed = true;
                break;
            }
            const auto found = names.find(LegacyNameKey(Platform::AnsiToWide(name)));
            FolderItem* target = &unused;
            if (found != names.end() && !found->second->IsImage())
                target = found->second.get();
            bool applied = false;
            if (!ReadLegacyCacheEntry(file, *target, &applied, stored, budget)) {
                failed = true;
                break;
            }
            if (target == &unused || !applied)
                continue;
            // The imported thumbnail shows until the worker decodes one of the size wanted.
            if (sizeDiffers)
                target->ClearLoaded();
            target->SetFlags(0, FolderItem::Changed);
            ++count;
        }
    } catch (const std::runtime_error& e) {
        // Damaged compressed data ("Invalid File"), or a part that cannot be read.
        faults.push_back(LegacyCacheFault{path, e.what()});
        return count;
    }
    if (failed)
        faults.push_back(LegacyCacheFault{path, {}});
    return count;
}

bool LegacyCacheEntry::Read(CCompressFile& stream)
{
    uint32_t idLength = 0;
    if (!ReadDword(stream, idLength) || idLength > kMaxIdListBytes || !ReadBytes(stream, idLength, m_idList))
        return false;
    uint8_t words[20];
    if (!ReadExact(stream, words, sizeof words) || !ReadDword(stream, m_flags))
        return false;
    for (int i = 0; i < 5; ++i)
        m_words[i] = LoadLE32(words + 4 * i);
    m_data.Free();
    if ((m_flags & kHasData) == 0)
        return true;
    uint8_t dataWords[24];
    if (!ReadExact(stream, dataWords, sizeof dataWords))
        return false;
    const uint32_t length = LoadLE32(dataWords + 16);
    std::vector<uint8_t> data;
    if (length > kMaxBitmapBytes || !ReadBytes(stream, length, data))
        return false;
    m_data.Assign(data.size(), data.data());
    return true;
}

std::wstring LegacyCacheEntry::GetFileName() const
{
    // A Windows shell ID: its byte count, then a type byte; a file or folder of
    // the file system (types 0x30 to 0x3F) holds its attributes from offset 4
    // and its short name from offset 14, then an extension block with its long
    // name in UTF-16.
    constexpr std::size_t kShortNameOffset = 14;
    constexpr uint32_t kFileEntrySignature = 0xBEEF0004;
    const std::size_t size = m_idList.size();
    if (size < 3)
        return {};
    const uint8_t* id = m_idList.data();
    const std::size_t idBytes = LoadLE16(id);
    // One ID only (the file is in this folder), whole within the list.
    if (idBytes <= kShortNameOffset || idBytes > size || (size >= idBytes + 2 && LoadLE16(id + idBytes) != 0))
        return {};
    if ((id[2] & 0x70) != 0x30)
        return {};
    const uint8_t* shortName = id + kShortNameOffset;
    const auto shortLength = static_cast<std::size_t>(std::find(shortName, id + idBytes, uint8_t{0}) - shortName);
    if (kShortNameOffset + shortLength >= idBytes)
        return {};
    std::size_t block = kShortNameOffset + shortLength + 1;
    block += block & 1;
    if (block + 8 <= idBytes) {
        const std::size_t blockBytes = LoadLE16(id + block);
        const uint16_t version = LoadLE16(id + block + 2);
        if (LoadLE32(id + block + 4) == kFileEntrySignature && blockBytes >= 8 && block + blockBytes <= idBytes) {
            // Where the long name starts grows with the block's version.
            const std::size_t nameOffset = version >= 9 ? 46 : version >= 8 ? 42 : version >= 7 ? 38 : version >= 3 ? 20 : 0;
            std::u16string name;
            for (std::size_t at = block + nameOffset; nameOffset != 0 && at + 1 < block + blockBytes; at += 2) {
                const char16_t unit = LoadLE16(id + at);
                if (unit == 0) {
                    if (!name.empty())
                        return Platform::Utf16ToWide(name);
                    break;
                }
                name.push_back(unit);
            }
        }
    }
    return Platform::AnsiToWide(std::string_view(reinterpret_cast<const char*>(shortName), shortLength));
}

int ReadOldLegacyCacheFile(const LegacyNameMap& names, const std::wstring& path, SIZE wanted)
{
    const bool sizeDiffers = wanted.cx != kOldSize.cx || wanted.cy != kOldSize.cy;
    CCompressFile file;
    if (!file.OpenRead(path))
        return 0;
    int count = 0;
    try {
        uint32_t version = 0;
        uint32_t entries = 0;
        if (!ReadDword(file, version) || version != kOldVersion || !ReadDword(file, entries))
            return 0;
        for (uint32_t i = 0; i < entries; ++i) {
            LegacyCacheEntry entry;
            if (!entry.Read(file))
                break;
            const auto found = names.find(LegacyNameKey(entry.GetFileName()));
            // An item that shows a thumbnail already keeps it.
            if (found == names.end() || found->second->IsImage())
                continue;
            FolderItem& item = *found->second;
            Image thumbnail;
            if (!entry.m_data.IsEmpty())
                ReadPackedDib(entry.m_data.Data(), entry.m_data.Size(), thumbnail);
            item.m_image = thumbnail;
            item.SetFlags(0, FolderItem::Loaded | FolderItem::Changed);
            if (!item.m_image->Pages.empty())
                item.SetFlags(0, FolderItem::Image);
            if (sizeDiffers)
                item.ClearLoaded();
            ++count;
        }
    } catch (const std::runtime_error&) {
        // A damaged older file ("Invalid File") is passed over; what was read stays.
    }
    return count;
}

int Folder::ImportLegacyCache(SIZE wanted, const std::atomic<bool>& stop)
{
    const std::wstring folder = GetPath();
    // Every thumbnail pass comes here and hardly any folder has a cache file:
    // the folder is listed without its lock (a slow mount holds nobody up), and
    // stepped without exceptions (a read failing half-way ends the listing).
    std::vector<std::wstring> cacheFiles;
    std::error_code error;
    std::filesystem::directory_iterator entries(Platform::WideToFileName(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator() && !stop.load(); entries.increment(error)) {
        // The suffix is ASCII: a name whose bytes do not end in it is passed
        // over before anything is made of it.
        if (!HasCacheFileSuffix(entries->path().native()))
            continue;
        const std::wstring name = Platform::FileNameToWide(entries->path().filename().native());
        std::error_code kindError;
        if (IsCacheFileName(name) && entries->is_regular_file(kindError))
            cacheFiles.push_back(CombinePath(folder, name));
    }
    if (cacheFiles.empty())
        return 0;

    int total = 0;
    std::vector<LegacyCacheFault> faults;
    {
        CAutoLock lock(m_lock);
        const LegacyNameMap names = MakeLegacyNameMap(m_items);
        uint64_t budget = kImportBitmapBudget;
        for (const std::wstring& path : cacheFiles) {
            if (stop.load())
                break;
            total += ReadLegacyCacheFile(names, path, wanted, stop, faults, &budget);
            // Once anything was imported, the older form is no longer tried.
            if (total == 0)
                total += ReadOldLegacyCacheFile(names, path, wanted);
        }
    }
    // Shown with the folder unlocked: the box waits for the user, and the
    // window under it must be able to paint the folder meanwhile. Every pass
    // over the folder reads the file again: its fault is told once a run.
    for (const LegacyCacheFault& fault : faults) {
        if (FirstFaultOf(fault.path))
            ShowFault(fault);
    }
    return total;
}

} // namespace QV
