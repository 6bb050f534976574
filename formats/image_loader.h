// The loader framework: a format is a factory (QV::IImageLoaderFactory) that
// names it and creates its loader (QV::IImageLoader), which reads a byte stream
// into an image sink and writes an image back. Also the routines loaders share:
// the counted loader reference, the copy of an image into a sink, the counted
// byte buffer and the round trip through memory. Nobody outside the front end
// (CLoadAny) calls a loader's Read or Write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/property_archive.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream.h"
#include "formats/source_encoding.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "platform/win_types.h"

namespace QV {

// What a loader finds of a picture's date taken in the metadata alone.
enum class MetaDataDate {
    OtherFormat,  // the stream is not of the loader's format (as Read's false)
    Absent,       // the metadata holds no date, or the loader reads none without decoding
    Found,
};

// A format's reader and writer. Loaders are counted objects (CLoadBase): the
// front end caches one per format and thread; a caller that keeps one beyond
// its front end takes a reference of its own. ReadSettings and WriteSettings
// work on the archive section the front end has opened for the format.
class IImageLoader : public ISerialize {
public:
    // Decodes the stream from its current position into the sink. `name` is the
    // file name or extension the format was chosen by (may be empty). Undecodable
    // data gives false or throws QV::invalid_file; both mean failure.
    virtual bool Read(const std::wstring& name, IStreamIn& stream, IImageStream& sink, IStatus& status) = 0;
    // The date taken that Read gives in the image's properties, read from the
    // stream's start and its metadata alone: no pixel is decoded, no sink fed.
    // Undecodable metadata gives None or throws as Read does.
    virtual MetaDataDate ReadDateTaken(IStreamIn& stream, FILETIME& taken) = 0;
    // Encodes the image into the stream; false when the format cannot be written.
    virtual bool Write(const std::wstring& name, IStreamOut& stream, const Image& image, IStatus& status) = 0;
    // The format's title, as its factory gives it.
    virtual std::wstring GetTitle() = 0;
    // True when the user confirmed the options; loaders without options answer
    // true at once and show nothing.
    virtual bool ShowOptionsDialog(const Image& preview) = 0;
    // From now on Write encodes as the source was encoded, as far as the
    // format can (bit depth, compression, a JPEG's tables and sampling),
    // instead of by the loader's settings, which stay as they are; null goes
    // back to the settings. A record of another format is passed over.
    // Loaders that keep no such thing take no notice.
    virtual void WriteAs(const SourceEncoding* source) { (void)source; }
    // How the file from the stream's position on is encoded, from its
    // headers alone; nothing for another format's bytes, a damaged header
    // or a loader that keeps no such thing.
    virtual std::optional<SourceEncoding> ReadEncoding(IStreamIn& stream)
    {
        (void)stream;
        return std::nullopt;
    }

    virtual void AddRef() const = 0;
    // The release that drops the last reference deletes the loader.
    virtual void Release() const = 0;

protected:
    ~IImageLoader() = default;
};

// An image format: its names, capabilities and loader. Factories never change
// after construction and every operation returns its own copy of a text, so
// any thread may call them at once.
class IImageLoaderFactory {
public:
    // Capability flags (GetFlags).
    static constexpr uint32_t FlagMetaData = 0x04;   // keeps IPTC, XMP and EXIF metadata
    static constexpr uint32_t FlagCanWrite = 0x80;   // the loader writes the format
    static constexpr uint32_t FlagOptions = 0x200;   // the loader has an options dialog
    static constexpr uint32_t FlagNoAssociation = 0x400; // never offered as a file type the program opens
    static constexpr uint32_t FlagWebFormat = 0x800; // web browsers show the format

    virtual ~IImageLoaderFactory() = default;

    virtual std::wstring GetKey() const = 0;
    virtual std::wstring GetTitle() const = 0;
    // "Image Loader" for every format.
    virtual std::wstring GetSection() const = 0;
    virtual std::wstring GetDescription() const = 0;
    virtual std::wstring GetMimeType() const = 0;
    virtual uint32_t GetFlags() const = 0;
    // -1 for every format; nothing asks for it.
    virtual int GetFreeImageFormat() const = 0;
    // A new heap loader with no reference taken yet. Throws std::bad_alloc.
    virtual IImageLoader* CreateLoader() const = 0;
    virtual std::wstring GetDefaultExtension() const = 0;
    // Comma-separated, without dots ("JPG,JPEG,JPE").
    virtual std::wstring GetExtensions() const = 0;
};

// Has a loader write as a source (IImageLoader::WriteAs) while it lives.
class WritingAsSource {
public:
    WritingAsSource(IImageLoader* loader, const SourceEncoding* source) : m_loader(source != nullptr ? loader : nullptr)
    {
        if (m_loader != nullptr)
            m_loader->WriteAs(source);
    }
    ~WritingAsSource()
    {
        if (m_loader != nullptr)
            m_loader->WriteAs(nullptr);
    }
    WritingAsSource(const WritingAsSource&) = delete;
    WritingAsSource& operator=(const WritingAsSource&) = delete;

private:
    IImageLoader* m_loader;
};

// A temporary buffer of n bytes, counted in QV::TempBufferBytes; free it with
// QV::FreeCounted. Throws std::bad_alloc when it cannot be made.
uint8_t* AllocByteBuffer(std::size_t n);

struct CountedFree {
    void operator()(uint8_t* block) const { FreeCounted(block); }
};
// A temporary buffer that is counted while it lives.
using CountedBytes = std::unique_ptr<uint8_t, CountedFree>;

// AllocByteBuffer's n bytes, zeroed, so that the padding of a row handed to a
// sink is defined.
CountedBytes AllocZeroed(std::size_t n);

} // namespace QV

// The section every format's factory names.
inline constexpr const wchar_t* kImageLoaderSection = L"Image Loader";

// The base of every loader: counted, no settings and no options by default.
// The count comes first, so that the object it deletes starts where it does.
class CLoadBase : public QV::Referenced, public QV::IImageLoader {
public:
    void ReadSettings(QV::IPropertyArchive*) override {}
    void WriteSettings(QV::IPropertyArchive*) override {}
    bool ShowOptionsDialog(const QV::Image&) override { return true; }
    void WriteAs(const QV::SourceEncoding* source) override
    {
        m_writeAs.reset();
        if (source != nullptr)
            m_writeAs = *source;
    }
    // A format that keeps no date, or cannot tell one without decoding.
    QV::MetaDataDate ReadDateTaken(QV::IStreamIn&, FILETIME&) override { return QV::MetaDataDate::Absent; }
    void AddRef() const override { Referenced::AddRef(); }
    void Release() const override { Referenced::Release(); }

    // Writes the source through this loader into memory and reads the result
    // back into the target through a sink that keeps the file's own stream, so
    // that an options page can show what saving would do. A standard exception
    // from either step becomes false, with its text on status.SetItemError.
    bool RoundTrip(const QV::Image& source, QV::Image& target, QV::IStatus& status);

protected:
    // The source to write as (WriteAs) when it is of the format of `key`.
    const QV::SourceEncoding* WritingAs(std::wstring_view key) const;

private:
    std::optional<QV::SourceEncoding> m_writeAs;
};

// What the factory of a format with a loader of its own states about it. Texts
// by string id; the loader names itself from the same row, so that a loader and
// its factory always agree.
struct FormatRow {
    const wchar_t* Key;
    UINT TitleId;
    UINT DescriptionId;
    const wchar_t* Extensions;
    const wchar_t* DefaultExtension;
    const wchar_t* MimeType;
    uint32_t Flags;
};

// Format keys and extensions compare without regard to ASCII case; these change
// A-Z (or a-z) only.
std::wstring AsciiLowerCase(std::wstring_view text);
std::wstring AsciiUpperCase(std::wstring_view text);
// The pieces of a comma-separated extension list, in order; empty pieces are skipped.
std::vector<std::wstring> SplitExtensionList(std::wstring_view list);

// The string-table text of a format row's id.
std::wstring LoadFormatString(UINT id);

// The base of the loaders with a row of their own: T declares
// `static constexpr const FormatRow& kFormat`, and its title comes from there.
template <typename T>
class CLoad : public CLoadBase {
public:
    std::wstring GetTitle() override { return LoadFormatString(T::kFormat.TitleId); }
};

// The factory of a format with a loader of its own, filled from T's row.
template <typename T>
class ImageLoaderFactory final : public QV::IImageLoaderFactory {
public:
    ImageLoaderFactory()
        : m_key(T::kFormat.Key),
          m_title(LoadFormatString(T::kFormat.TitleId)),
          m_description(LoadFormatString(T::kFormat.DescriptionId)),
          m_extensions(T::kFormat.Extensions),
          m_defaultExtension(T::kFormat.DefaultExtension),
          m_mimeType(T::kFormat.MimeType),
          m_flags(T::kFormat.Flags)
    {
    }

    std::wstring GetKey() const override { return m_key; }
    std::wstring GetTitle() const override { return m_title; }
    std::wstring GetSection() const override { return kImageLoaderSection; }
    std::wstring GetDescription() const override { return m_description; }
    std::wstring GetMimeType() const override { return m_mimeType; }
    uint32_t GetFlags() const override { return m_flags; }
    int GetFreeImageFormat() const override { return -1; }
    QV::IImageLoader* CreateLoader() const override { return new QV::RefObj<T>(); }
    std::wstring GetDefaultExtension() const override { return m_defaultExtension; }
    std::wstring GetExtensions() const override { return m_extensions; }

private:
    const std::wstring m_key;
    const std::wstring m_title;
    const std::wstring m_description;
    const std::wstring m_extensions;
    const std::wstring m_defaultExtension;
    const std::wstring m_mimeType;
    const uint32_t m_flags;
};

// Reads up to `count` bytes from the stream's position and puts the position
// back, so that a loader can tell its format's signature from another
// format's bytes; the number of bytes read.
std::size_t PeekStreamBytes(QV::IStreamIn& stream, void* bytes, std::size_t count);

// The counted loader reference of the front end, the save dialog, the tools and
// the web pages. Release drops the slot's reference (if any) and empties the
// slot; Assign takes a reference to the new loader before dropping the old one.
void ReleaseLoaderRef(QV::IImageLoader*& slot);
void AssignLoaderRef(QV::IImageLoader*& slot, QV::IImageLoader* loader);

// Delivers every page of the image into the sink, in list order: the page, its
// palette, its colours, frame delay and disposal, its rows from the top, and
// Finish after each page. An image without pages makes no call. False, with
// the cancel reported, when the status says cancelled between rows.
bool CopyImageToSink(const QV::Image& image, QV::IImageStream& sink, QV::IStatus& status);

// The statistics of an image that was shown although its file is damaged (cut
// short, a wrong checksum): the format's own statistics, ", damaged: " and the
// codec's message, so that the status bar says so.
std::wstring DamagedStatistics(const std::wstring& statistics, const std::string& message);
// The damage of a file that ends before the data of all its rows.
inline constexpr const char* kFileEndsBeforeLastRow = "the file ends before its last row";
// Whether an image's statistics say that its file was damaged, so that what
// shows was partly guessed.
bool IsDamagedStatistics(const std::wstring& statistics);
// What damage the statistics name (the codec's message); empty when none.
std::wstring DamageInStatistics(const std::wstring& statistics);

// A loader's answer to a cancel it sees between rows: the item's error is
// "Canceled!", and the loader returns false.
void ReportCancelled(QV::IStatus& status);
// Thrown from deep in a loader's decoding when the status says cancelled, and
// caught by that loader's Read, which reports it and returns false. Not a
// std::exception: the loaders' handlers of damaged data must not take it.
struct load_cancelled {};
inline void ThrowIfCancelled(QV::IStatus& status)
{
    if (status.IsCancelled())
        throw load_cancelled{};
}
