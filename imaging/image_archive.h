// The stored form of a whole image: a tree of numbered nodes holding 8-bit
// strings, 32-bit and 64-bit integers and blobs, written as little-endian tagged
// values through one zlib stream. Undo records, the thumbnail cache and the
// self-test keep images this way; stored archives must stay readable, so the byte
// layout never changes. Cached archives come back from a database: the reader
// trusts no length, key or page field of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/blob.h"
#include "base/compress_file.h"
#include "base/referenced.h"
#include "imaging/kept_file.h"
#include "platform/win_types.h"

namespace QV {

class Image;
class Page;

// Tag types: the top byte of a tag; the key is in the low 24 bits.
constexpr uint32_t ArchiveTagOpenNode = 0x01000000;
constexpr uint32_t ArchiveTagCloseNode = 0x02000000;
constexpr uint32_t ArchiveTagString = 0x04000000;
constexpr uint32_t ArchiveTagInt = 0x08000000;
constexpr uint32_t ArchiveTagBlob = 0x10000000;
constexpr uint32_t ArchiveTagInt64 = 0x20000000;
constexpr uint32_t ArchiveTagEnd = 0x80000000;
constexpr uint32_t ArchiveTagTypeMask = 0xFF000000;
constexpr uint32_t ArchiveTagKeyMask = 0x00FFFFFF;

// Keys of an image's root node.
constexpr int32_t ArchiveKeyFlags = 1;
constexpr int32_t ArchiveKeyXPelsPerMeter = 11;
constexpr int32_t ArchiveKeyYPelsPerMeter = 12;
constexpr int32_t ArchiveKeyStatistics = 13;
constexpr int32_t ArchiveKeyLoaderName = 14;
constexpr int32_t ArchiveKeyExtraText1 = 15;
constexpr int32_t ArchiveKeyExtraText2 = 16;
constexpr int32_t ArchiveKeyOriginalWidth = 17;
constexpr int32_t ArchiveKeyOriginalHeight = 18;
constexpr int32_t ArchiveKeyOriginalBpp = 19;
constexpr int32_t ArchiveKeyPage = 20;      // a child node per page
constexpr int32_t ArchiveKeyMetaData = 21;  // a child node per metadata entry
constexpr int32_t ArchiveKeyOrientation = 24;
constexpr int32_t ArchiveKeyReserved = 25;
constexpr int32_t ArchiveKeyIsoSpeed = 26;
constexpr int32_t ArchiveKeyWhiteBalance = 27;
constexpr int32_t ArchiveKeyApertureNumerator = 28;
constexpr int32_t ArchiveKeyApertureDenominator = 29;
constexpr int32_t ArchiveKeyExposureNumerator = 30;
constexpr int32_t ArchiveKeyExposureDenominator = 31;
constexpr int32_t ArchiveKeyFocalLengthNumerator = 32;
constexpr int32_t ArchiveKeyFocalLengthDenominator = 33;
constexpr int32_t ArchiveKeyDateTaken = 34;  // 64-bit
constexpr int32_t ArchiveKeyFocalLength35mm = 35;
constexpr int32_t ArchiveKeyTitle = 36;
constexpr int32_t ArchiveKeyTags = 37;
constexpr int32_t ArchiveKeyDescription = 38;
constexpr int32_t ArchiveKeyFlickr = 39;
constexpr int32_t ArchiveKeyObjectName = 40;

// Keys of a page node: integers 1-9 from the header, blob 10 the palette and rows.
constexpr int32_t ArchiveKeyPageFlags = 1;
constexpr int32_t ArchiveKeyPageFrameDelay = 2;
constexpr int32_t ArchiveKeyPageBackgroundColor = 3;
constexpr int32_t ArchiveKeyPageTransparentColor = 4;
constexpr int32_t ArchiveKeyPageLeft = 5;
constexpr int32_t ArchiveKeyPageTop = 6;
constexpr int32_t ArchiveKeyPageRight = 7;
constexpr int32_t ArchiveKeyPageBottom = 8;
constexpr int32_t ArchiveKeyPageFormat = 9;
constexpr int32_t ArchiveKeyPageData = 10;

// Keys of a metadata node.
constexpr int32_t ArchiveKeyMetaDataBytes = 21;
constexpr int32_t ArchiveKeyMetaDataKind = 22;
// A file kept by reference instead of its bytes (undo records only; images
// stored for the thumbnail cache keep no files): its path as the file
// system's bytes, and its identity as 64-bit values.
constexpr int32_t ArchiveKeyKeptFilePath = 23;
constexpr int32_t ArchiveKeyKeptFileDevice = 24;
constexpr int32_t ArchiveKeyKeptFileInode = 25;
constexpr int32_t ArchiveKeyKeptFileSize = 26;
constexpr int32_t ArchiveKeyKeptFileWriteTime = 27;

// InflateRead that throws QV::invalid_file, carrying the detail, unless exactly
// `count` bytes came.
void InflateReadExact(InflateState& state, DWORD count, void* destination,
                      const char* detail = "the data ends early");

// One node: its key, its children in the order they were added and four maps
// of values, each ordered by key. Destroying a node destroys its children and
// releases its blobs.
class ImageArchiveNode {
public:
    explicit ImageArchiveNode(int32_t key = 0, ImageArchiveNode* parent = nullptr) : Key(key), Parent(parent) {}
    ImageArchiveNode(const ImageArchiveNode&) = delete;
    ImageArchiveNode& operator=(const ImageArchiveNode&) = delete;
    ~ImageArchiveNode();

    // Stores the reference (a null blob is stored too), replacing the one under the key.
    void SetBlob(int32_t key, const Blob& blob) { Blobs[key] = blob; }

    // The node's content: strings, integers, blobs (a null one with length 0)
    // and 64-bit integers by ascending key, then every child between its open
    // and close tags. Throws what DeflateWrite throws.
    void Write(DeflateState& state) const;

    int32_t Key;
    std::vector<std::unique_ptr<ImageArchiveNode>> Children;
    std::map<int32_t, std::string> Strings;  // text in the "ANSI" 8-bit form
    std::map<int32_t, int32_t> Ints;
    std::map<int32_t, Blob> Blobs;
    std::map<int32_t, uint64_t> Int64s;  // low word first in the stream
    ImageArchiveNode* Parent;            // null for the root
};

class ImageArchive {
public:
    // An empty archive; its root is current.
    ImageArchive() = default;
    // Reads a stream up to its end tag and checks that the zlib stream behind it
    // is complete (bytes after the end tag are not looked at). Throws
    // QV::invalid_file for anything that cannot be read in full or does not fit
    // together (a close tag at the root, nodes nested deeper than 64 levels),
    // std::bad_alloc when memory runs out.
    explicit ImageArchive(InflateState& state);
    ImageArchive(const ImageArchive&) = delete;
    ImageArchive& operator=(const ImageArchive&) = delete;

    // Writing, on the current node.
    void BeginNode(int32_t key);
    void EndNode();
    // Stores the text in the 8-bit form (UTF-8 here).
    void SetString(int32_t key, const std::wstring& text);
    void SetInt(int32_t key, int32_t value) { m_current->Ints[key] = value; }
    void SetInt64(int32_t key, uint64_t value) { m_current->Int64s[key] = value; }
    void SetBlob(int32_t key, const Blob& blob) { m_current->SetBlob(key, blob); }

    // Reading: when the node holds the key, the value is copied out; when it
    // does not, the out value is left as it was.
    static void GetString(int32_t key, const ImageArchiveNode& node, std::wstring& text);
    static void GetInt(int32_t key, const ImageArchiveNode& node, int32_t& value);
    static void GetInt64(int32_t key, const ImageArchiveNode& node, uint64_t& value);
    // A present key releases what the target held; a blob with bytes becomes a
    // new page record (header zeroed) or a new blob holding a copy of them.
    static void GetBlob(int32_t key, const ImageArchiveNode& node, Page& page);
    static void GetBlob(int32_t key, const ImageArchiveNode& node, Blob& blob);

    // Fills the image from the root: texts, flags and properties present, then
    // the page and metadata lists, each emptied first. Throws QV::invalid_file
    // for a page whose body does not fit its header; what was set until then
    // stays, and the caller discards the image.
    void ReadImage(Image& image);
    // With a page node current: a page record of blob 10 (an empty body when
    // there is none), its header from integers 1-9. Throws QV::invalid_file
    // when the body cannot hold the palette and rows the header describes.
    void ReadPage(Page& page);

    // The root's content and the end tag.
    void Write(DeflateState& state) const;

    ImageArchiveNode& Root() { return m_root; }
    const ImageArchiveNode& Root() const { return m_root; }
    ImageArchiveNode& Current() { return *m_current; }

    // The stored form of an image: its archive compressed into a new blob.
    // Throws QV::invalid_file when compression fails, std::bad_alloc.
    static Blob StoreImage(const Image& image);
    // The same at zlib's fast level (or another) through a state the caller
    // keeps for many images (left active for the next one): the same form,
    // read back alike.
    static Blob StoreImage(const Image& image, DeflateState& reused, int level = kDeflateFastLevel);
    // Reads a stored form back into the image; throws as the reading constructor.
    static void RestoreImage(const Blob& stored, Image& image);
    // The same straight from bytes in memory through a state the caller keeps
    // for many images (left active for the next one). A stream of stored
    // blocks only (level 0) is read in place without zlib, its page bytes
    // copied once into their records; it reads to what the tree reader would,
    // and it is refused for the same faults (the texts and properties read
    // until then may have been set; the page and metadata lists are set only
    // at the end).
    static void RestoreImage(const void* stored, std::size_t size, Image& image, InflateState& reused);

private:
    void Read(InflateState& state);
    void ReadProperties(Image& image);
    void ReadPages(Image& image);
    void ReadMetaData(Image& image);
    // The file a metadata node keeps by reference; null when it keeps none.
    static RefPtr<const KeptFile> ReadKeptFile(const ImageArchiveNode& node);

    ImageArchiveNode m_root;
    ImageArchiveNode* m_current = &m_root;
};

} // namespace QV
