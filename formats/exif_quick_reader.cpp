/*
 * Reads and patches selected fields of an EXIF block in its raw bytes, without building a tree of
 * it. ExifStructure checks the header and the bounds, and ExifWalker visits the directories and
 * hands each value it locates to an action: PropertyReader fills ImageProperties, DimensionWriter
 * overwrites sizes and orientation in place. The image description has a lookup of its own in
 * IFD0, and a changed one goes into a copy of the block that may grow. Offsets count from the TIFF
 * header, 6 bytes into the block.
 */
#include "formats/exif_quick_reader.h"

#include <cstring>
#include <iterator>

#include "platform/system_time.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagExposureTime = 33434;
constexpr uint16_t kTagExifDirectory = 34665;
constexpr uint16_t kTagGpsDirectory = 34853;
constexpr uint16_t kTagIsoSpeed = 34855;
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagApertureValue = 37378;
constexpr uint16_t kTagFocalLength = 37386;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagInteroperabilityDirectory = 40965;
constexpr uint16_t kTagFocalLength35mm = 41989;
constexpr uint16_t kTagThumbnailOffset = 513;
constexpr uint16_t kTagThumbnailLength = 514;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// Bytes per value of the types 0 to 11; higher types are passed over.
constexpr uint64_t kTypeSize[12] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4};

constexpr std::size_t kExifHeaderBytes = 6;  // "Exif", 0, 0
// Leaves 6 bytes after the header: enough for the byte-order mark and the number 42, not for the
// IFD0 offset at 4, which needs its own Fits check.
constexpr std::size_t kMinimumBlockBytes = 12;
// Tag 2 bytes, type 2, value count 4, then 4 that hold the value itself or the offset of a longer
// one.
constexpr std::size_t kEntryBytes = 12;

// Real blocks hold IFD0, IFD1 and up to three sub-directories. The bound, and
// walking every directory once, keep a hostile block of directories that all
// name each other from taking exponential time.
constexpr int kMaxDirectories = 32;

// The TIFF structure of an EXIF block; offsets count from its header.
class ExifStructure {
public:
    // m_base stays null unless the header, the byte-order mark and the number 42 all match, and
    // that is what IsValid reports.
    ExifStructure(const uint8_t* block, std::size_t length)
    {
        if (length < kMinimumBlockBytes || std::memcmp(block, "Exif\0\0", kExifHeaderBytes) != 0)
            return;
        const uint8_t* tiff = block + kExifHeaderBytes;
        if (tiff[0] == 'I' && tiff[1] == 'I')
            m_bigEndian = false;
        else if (tiff[0] == 'M' && tiff[1] == 'M')
            m_bigEndian = true;
        else
            return;
        // Set before the last test because U16 reads through m_base and the byte order.
        m_base = tiff;
        m_size = length - kExifHeaderBytes;
        if (U16(2) != 42)
            m_base = nullptr;
    }

    // To be asked before Fits: a block refused for its number keeps m_size, so Fits would still
    // say yes.
    bool IsValid() const { return m_base != nullptr; }
    bool IsBigEndian() const { return m_bigEndian; }
    // True when the bytes [offset, offset + bytes) lie inside the structure.
    bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }

    // These three do no bounds check; the caller must have asked Fits for the same bytes.
    uint16_t U16(uint64_t offset) const { return QV::Load16(m_base + offset, m_bigEndian); }
    uint32_t U32(uint64_t offset) const { return QV::Load32(m_base + offset, m_bigEndian); }
    const uint8_t* At(uint64_t offset) const { return m_base + offset; }

private:
    const uint8_t* m_base = nullptr;
    uint64_t m_size = 0;
    bool m_bigEndian = false;
};

// One value the walk hands to a scanner's action: where its bytes are.
struct ExifValue {
    uint16_t Tag;
    uint16_t Type;
    uint64_t Offset;  // in the structure
    uint64_t Size;    // count x type size
};

// Walks IFD0, with `nextDirectory` the directory after it (IFD1, which
// describes the embedded thumbnail), and every sub-directory they name, and
// calls action(value) for each entry of a known type whose value lies inside
// the structure.
template <typename Action>
class ExifWalker {
public:
    ExifWalker(const ExifStructure& structure, Action& action, bool nextDirectory)
        : m_structure(structure), m_action(action), m_nextDirectory(nextDirectory)
    {
    }

    // Good for one call: the list of entered directories is not cleared, so a second call would
    // find IFD0 there and visit nothing.
    void Walk()
    {
        if (!m_structure.Fits(4, 4))
            return;
        const uint64_t first = m_structure.U32(4);
        WalkDirectory(first);
        if (!m_nextDirectory || !m_structure.Fits(first, 2))
            return;
        // The next directory's offset follows the last entry: with IFD0 at 8 and 10 entries it
        // lies at 8 + 2 + 120 = 130.
        const uint64_t nextField = first + 2 + kEntryBytes * m_structure.U16(first);
        if (!m_structure.Fits(nextField, 4))
            return;
        const uint64_t next = m_structure.U32(nextField);
        if (next != 0)
            WalkDirectory(next);
    }

private:
    // Records the directory and says whether to walk it. One list serves the whole walk, so the
    // limit also bounds the depth of recursion to 32.
    bool Enter(uint64_t offset)
    {
        if (m_walked == kMaxDirectories)
            return false;
        for (int i = 0; i < m_walked; ++i) {
            if (m_directories[i] == offset)
                return false;
        }
        m_directories[m_walked++] = offset;
        return true;
    }

    void WalkDirectory(uint64_t p)
    {
        if (!Enter(p) || !m_structure.Fits(p, 2))
            return;
        // The count comes from the data and may be up to 65535; the first entry that does not fit
        // ends the loop.
        const unsigned count = m_structure.U16(p);
        for (unsigned i = 0; i < count; ++i) {
            const uint64_t entry = p + 2 + kEntryBytes * i;
            if (!m_structure.Fits(entry, kEntryBytes))
                return;
            const uint16_t tag = m_structure.U16(entry);
            switch (tag) {
            case kTagExifDirectory:
            case kTagGpsDirectory:
            case kTagInteroperabilityDirectory: {
                // Only forward: a directory can never lead back to itself.
                const uint64_t sub = m_structure.U32(entry + 8);
                if (sub <= p + 2)
                    return;
                WalkDirectory(sub);
                continue;
            }
            case kTagThumbnailOffset:
            case kTagThumbnailLength:
                continue;
            default:
                break;
            }
            const uint16_t type = m_structure.U16(entry + 2);
            if (type >= std::size(kTypeSize))
                continue;
            // Computed in 64 bits, so the largest 32-bit count cannot wrap. One value of type 3
            // gives 2 and lies in the entry itself, 8 bytes in; one of type 5 gives 8, and the
            // entry holds its offset instead.
            const uint64_t size = m_structure.U32(entry + 4) * kTypeSize[type];
            uint64_t offset = entry + 8;
            if (size > 4) {
                offset = m_structure.U32(entry + 8);
                if (!m_structure.Fits(offset, size))
                    continue;
            }
            m_action(ExifValue{tag, type, offset, size});
        }
    }

    const ExifStructure& m_structure;
    Action& m_action;
    bool m_nextDirectory;
    uint64_t m_directories[kMaxDirectories] = {};
    int m_walked = 0;
};

// Reads "%d:%d:%d %d:%d:%d" as sscanf would, but from the value's own bytes
// only and without overflowing on long digit runs.
class DateTextReader {
public:
    DateTextReader(const uint8_t* text, std::size_t length) : m_text(text), m_end(text + length) {}

    // False at the first mismatch, with the numbers before it already stored. Text after the sixth
    // number is not looked at.
    bool Read(long (&numbers)[6])
    {
        for (int i = 0; i < 6; ++i) {
            if (i == 3)
                SkipSpace();  // a blank in the format matches any white space, or none
            else if (i > 0 && !Literal(':'))
                return false;
            if (!Number(numbers[i]))
                return false;
        }
        return true;
    }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void SkipSpace()
    {
        while (m_text < m_end && IsSpace(*m_text))
            ++m_text;
    }
    bool Literal(char c)
    {
        if (m_text == m_end || *m_text != static_cast<uint8_t>(c))
            return false;
        ++m_text;
        return true;
    }
    bool Number(long& value)
    {
        SkipSpace();
        bool negative = false;
        if (m_text < m_end && (*m_text == '+' || *m_text == '-'))
            negative = *m_text++ == '-';
        if (m_text == m_end || *m_text < '0' || *m_text > '9')
            return false;
        long magnitude = 0;
        constexpr long kCap = 1'000'000'000;  // far past any field of a date
        for (; m_text < m_end && *m_text >= '0' && *m_text <= '9'; ++m_text)
            magnitude = magnitude >= kCap ? kCap : magnitude * 10 + (*m_text - '0');
        value = negative ? -magnitude : magnitude;
        return true;
    }

    const uint8_t* m_text;
    const uint8_t* m_end;
};

bool ReadDateTaken(const uint8_t* text, std::size_t length, FILETIME& time)
{
    long numbers[6] = {};
    if (!DateTextReader(text, length).Read(numbers))
        return false;
    for (long number : numbers) {
        // WORD fields hold 16 bits: without this test 65537 would be stored as 1. Calendar limits
        // are not tested here, so a month 13 goes on to the conversion, whose answer is returned.
        if (number < 0 || number > 0xFFFF)
            return false;
    }
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(numbers[0]);
    fields.wMonth = static_cast<WORD>(numbers[1]);
    fields.wDay = static_cast<WORD>(numbers[2]);
    fields.wHour = static_cast<WORD>(numbers[3]);
    fields.wMinute = static_cast<WORD>(numbers[4]);
    fields.wSecond = static_cast<WORD>(numbers[5]);
    return Platform::LocalTimeToFileTime(fields, time);
}

class PropertyReader {
public:
    PropertyReader(const ExifStructure& structure, ImageProperties& properties)
        : m_structure(structure), m_properties(properties)
    {
    }

    // Called by the walker for each value it can locate. When a tag turns up more than once, the
    // later readable value replaces the earlier one.
    void operator()(const ExifValue& value)
    {
        switch (value.Tag) {
        case kTagOrientation:
            ReadShort(value, m_properties.Orientation);
            break;
        case kTagIsoSpeed:
            ReadShort(value, m_properties.IsoSpeed);
            break;
        case kTagFocalLength35mm:
            ReadShort(value, m_properties.FocalLength35mm);
            break;
        case kTagExposureTime:
            ReadRational(value, m_properties.ExposureTime);
            break;
        case kTagApertureValue:
            ReadRational(value, m_properties.Aperture);
            break;
        case kTagFocalLength:
            ReadRational(value, m_properties.FocalLength);
            break;
        case kTagDateTimeOriginal:
            ReadDateTaken(m_structure.At(value.Offset), static_cast<std::size_t>(value.Size),
                          m_properties.DateTaken);
            break;
        default:
            break;
        }
    }

private:
    template <typename Field>
    void ReadShort(const ExifValue& value, Field& field)
    {
        if (m_structure.Fits(value.Offset, 2))
            field = static_cast<Field>(m_structure.U16(value.Offset));
    }
    void ReadRational(const ExifValue& value, URational& field)
    {
        // The walker vouches for value.Size bytes, which can be fewer than the eight read here: an
        // inline value has four.
        if (m_structure.Fits(value.Offset, 8))
            field = URational{m_structure.U32(value.Offset), m_structure.U32(value.Offset + 4)};
    }

    const ExifStructure& m_structure;
    ImageProperties& m_properties;
};

// Overwrites values where they stand, so the block keeps its length and tags it lacks are not
// added. m_tiff and the structure address the same bytes, which lets Fits check the writes.
class DimensionWriter {
public:
    DimensionWriter(const ExifStructure& structure, uint8_t* tiff, uint32_t width, uint32_t height,
                    uint32_t orientation)
        : m_structure(structure), m_tiff(tiff), m_width(width), m_height(height), m_orientation(orientation)
    {
    }

    void operator()(const ExifValue& value)
    {
        switch (value.Tag) {
        case kTagOrientation:
            Write16(value.Offset, m_orientation);
            break;
        case kTagPixelXDimension:
        case kTagPixelYDimension: {
            const uint32_t number = value.Tag == kTagPixelXDimension ? m_width : m_height;
            // The entry's type field is left as it is, so the number is written in that width;
            // entries of other types stay unchanged.
            if (value.Type == kTypeShort)
                Write16(value.Offset, number);
            else if (value.Type == kTypeLong)
                Write32(value.Offset, number);
            break;
        }
        default:
            break;
        }
    }

private:
    void Write16(uint64_t offset, uint32_t number)
    {
        if (!m_structure.Fits(offset, 2))
            return;
        uint8_t* p = m_tiff + offset;
        const auto high = static_cast<uint8_t>(number >> 8);
        const auto low = static_cast<uint8_t>(number);
        p[0] = m_structure.IsBigEndian() ? high : low;
        p[1] = m_structure.IsBigEndian() ? low : high;
    }
    void Write32(uint64_t offset, uint32_t number)
    {
        if (!m_structure.Fits(offset, 4))
            return;
        uint8_t* p = m_tiff + offset;
        for (int i = 0; i < 4; ++i) {
            // 4000 is 0x00000FA0: the big-endian shifts of 24, 16, 8 and 0 store 00 00 0F A0, the
            // little-endian ones A0 0F 00 00.
            const int shift = m_structure.IsBigEndian() ? 24 - 8 * i : 8 * i;
            p[i] = static_cast<uint8_t>(number >> shift);
        }
    }

    const ExifStructure& m_structure;
    uint8_t* m_tiff;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_orientation;
};

} // namespace

void ReadExifProperties(const uint8_t* block, std::size_t length, ImageProperties& properties)
{
    if (block == nullptr)
        return;
    const ExifStructure structure(block, length);
    if (!structure.IsValid())
        return;
    // The image's own values stand in IFD0 and its sub-directories; IFD1's
    // belong to the thumbnail, whose orientation an editor may leave behind.
    PropertyReader reader(structure, properties);
    ExifWalker(structure, reader, false).Walk();
}

void UpdateExifDimensions(uint8_t* block, std::size_t length, int width, int height, int orientation)
{
    if (block == nullptr)
        return;
    const ExifStructure structure(block, length);
    if (!structure.IsValid())
        return;
    DimensionWriter writer(structure, block + kExifHeaderBytes, static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height), static_cast<uint32_t>(orientation));
    // IFD1 is included, so an orientation or pixel size recorded for the thumbnail is changed too.
    ExifWalker(structure, writer, true).Walk();
}

namespace {

// Where IFD0's ImageDescription entry lies in the structure; nothing when it
// has none of the ASCII type.
std::optional<uint64_t> FindImageDescriptionEntry(const ExifStructure& structure)
{
    if (!structure.IsValid() || !structure.Fits(4, 4))
        return std::nullopt;
    const uint64_t first = structure.U32(4);
    if (!structure.Fits(first, 2))
        return std::nullopt;
    const unsigned count = structure.U16(first);
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t entry = first + 2 + kEntryBytes * i;
        if (!structure.Fits(entry, kEntryBytes))
            return std::nullopt;
        if (structure.U16(entry) == kTagImageDescription && structure.U16(entry + 2) == kTypeAscii)
            return entry;
    }
    return std::nullopt;
}

} // namespace

// An entry with a count of 0 gives an empty string, not nullopt. The block may be null only with a
// length under 12, which stops the constructor before it looks at the bytes.
std::optional<std::string> ReadExifImageDescription(const uint8_t* block, std::size_t length)
{
    const ExifStructure structure(block, length);
    const std::optional<uint64_t> entry = FindImageDescriptionEntry(structure);
    if (!entry)
        return std::nullopt;
    const uint64_t size = structure.U32(*entry + 4);
    // Up to 4 bytes lie in the entry: "Sea" and its terminator do, while "Lake" with 5 bytes is
    // reached through the offset.
    const uint64_t offset = size <= 4 ? *entry + 8 : structure.U32(*entry + 8);
    if (!structure.Fits(offset, size))
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(structure.At(offset));
    const std::string_view value(text, static_cast<std::size_t>(size));
    // Cuts at the first terminator; without one find gives npos and the whole value is taken.
    return std::string(value.substr(0, value.find('\0')));
}

// Works on a copy and leaves the block alone. The new text goes to the first of three places that
// can hold it: the entry, the old text's bytes, or the end of the block. Nullopt means that there
// is no entry to change, or that the grown block would pass longest or the 32-bit offsets; longest
// is not tested when the length stays the same.
std::optional<std::vector<uint8_t>> SetExifImageDescription(const uint8_t* block, std::size_t length,
                                                            std::string_view text, std::size_t longest)
{
    const ExifStructure structure(block, length);
    const std::optional<uint64_t> entry = FindImageDescriptionEntry(structure);
    if (!entry)
        return std::nullopt;
    const uint64_t oldSize = structure.U32(*entry + 4);
    const uint64_t oldOffset = oldSize <= 4 ? *entry + 8 : structure.U32(*entry + 8);
    const uint64_t newSize = uint64_t{text.size()} + 1;
    std::vector<uint8_t> copy(block, block + length);
    uint8_t* tiff = copy.data() + kExifHeaderBytes;
    uint64_t target = 0;
    if (newSize <= 4) {
        target = *entry + 8;
    } else if (newSize <= oldSize && structure.Fits(oldOffset, oldSize)) {
        target = oldOffset;
        // Cleared over its full old length, so a shorter text leaves no tail of the old one.
        std::memset(tiff + oldOffset, 0, static_cast<std::size_t>(oldSize));
    } else {
        // After the last byte, on a word boundary as offsets must be.
        target = (copy.size() - kExifHeaderBytes + 1) / 2 * 2;
        // For 101 structure bytes the target is 102, and resize fills the gap with zero; "Lake"
        // then makes the block 6 + 102 + 5 = 113 bytes.
        if (kExifHeaderBytes + target + newSize > longest || target + newSize > UINT32_MAX)
            return std::nullopt;
        copy.resize(static_cast<std::size_t>(kExifHeaderBytes + target + newSize), 0);
        // resize may move the vector's memory, which would leave the old pointer dangling.
        tiff = copy.data() + kExifHeaderBytes;
        Store32(tiff + *entry + 8, static_cast<uint32_t>(target), structure.IsBigEndian());
    }
    // The field may still hold an old offset, and has to be cleared before the copy, which writes
    // to the same four bytes.
    if (newSize <= 4)
        std::memset(tiff + *entry + 8, 0, 4);
    std::memcpy(tiff + target, text.data(), text.size());
    tiff[target + text.size()] = 0;
    Store32(tiff + *entry + 4, static_cast<uint32_t>(newSize), structure.IsBigEndian());
    return copy;
}

} // namespace QV
