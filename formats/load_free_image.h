// The formats served through FreeImage: CLoadFreeImageFactory describes one
// FreeImage format by its number, asking the library on every call, and creates
// its loader, CLoadFreeImage. The format registry makes one factory per number.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "formats/image_loader.h"
#include "imaging/pixel_format.h"

struct FreeImageIO;
struct FIBITMAP;
class FreeImageStreamIo;

// Every text comes from FreeImage (8-bit, read as the ANSI code page); a number
// the library does not know, or a library not yet started, gives empty texts
// and no flags. Holds nothing that changes, so several threads may call it.
class CLoadFreeImageFactory final : public QV::IImageLoaderFactory {
public:
    explicit CLoadFreeImageFactory(int format) : m_format(format) {}

    // FreeImage's name of the format ("GIF", "TARGA").
    std::wstring GetKey() const override;
    // FreeImage's description of the format.
    std::wstring GetTitle() const override;
    std::wstring GetSection() const override { return kImageLoaderSection; }
    // The same text as the title.
    std::wstring GetDescription() const override;
    std::wstring GetMimeType() const override;
    // FlagCanWrite when FreeImage writes the format at a depth the program's
    // pages have (directly, or quantised to 8 bits, or dithered to 1 bit);
    // FlagWebFormat for FreeImage's JPEG, PNG and GIF.
    uint32_t GetFlags() const override;
    int GetFreeImageFormat() const override { return -1; }
    QV::IImageLoader* CreateLoader() const override;
    // The format's name when it is one of its extensions ("TARGA"), else its
    // first extension ("PBM" for PBMRAW), so that a file saved under it is found
    // again by its extension.
    std::wstring GetDefaultExtension() const override;
    std::wstring GetExtensions() const override;

private:
    const int m_format;
};

// The loader of one FreeImage format. Its name and description are taken at
// construction; it has no settings and no options.
class CLoadFreeImage : public CLoadBase {
public:
    // Where Read decodes: in a helper process (the program's loaders), or here
    // (the helper's own loader).
    enum Decoding { InHelper, InProcess };

    explicit CLoadFreeImage(int format, Decoding decoding = InHelper);

    // One page from what FreeImage decodes: 1-, 4- and 8-bit bitmaps with their
    // palettes, 16-bit ones as 5-5-5 or 5-6-5 by their masks, 24 and 32 bits
    // as they are; bitmaps of other kinds (16 bits per channel, 16-bit grey)
    // through FreeImage's conversions. False when FreeImage reads nothing from
    // bytes it takes for another of its formats (or, for Koala and Photo CD,
    // without the format's mark); QV::invalid_file ("TARGA: " and FreeImage's
    // message) when it reads nothing from a file of its format or gives
    // pixels no page holds (floating point); an exception a stream throws
    // passes on. The name and the status are not used. In a helper: what
    // the helper's loader delivers, and QV::helper_failure ("could not be
    // read") when the helper crashed, went over a limit or its time-out.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    // Writes the first page at its own depth when the format takes it (pages
    // of palette colours at 24 bits where the format takes that), else at 24
    // bits, else quantised to 8 bits (Wu), else dithered to 1 bit
    // (Floyd-Steinberg); false when none applies or FreeImage fails, and
    // false with "Failed to encode image" as the status's item error when a
    // write to the stream failed, whatever FreeImage answered. A 32-bit page
    // without alpha is written opaque. The name is not used.
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status) override;
    // The format's description.
    std::wstring GetTitle() override { return m_description; }

protected:
    // Properties, statistics and the loader's name from the (first) page; a
    // `damage` found in the file is named in the statistics.
    void SendImageFacts(FIBITMAP* bitmap, QV::PixelFormat format, QV::IImageStream& sink,
                        const std::string& damage = {}) const;
    // Every frame of an animated GIF as a page at its place on the canvas,
    // with its delay (ms), disposal method and colours; the animated flag
    // when there is more than one.
    bool ReadFrames(FreeImageStreamIo& io, QV::IImageStream& sink) const;

    const int m_format;
    const Decoding m_decoding;
    const std::wstring m_name;
    const std::wstring m_description;
};

// FreeImage's input and output over one of the program's streams: the record
// FreeImage gets as its handle, and the routine table. Seeks go to absolute
// positions that the record computes itself (the memory streams give the end
// their own meaning), so every origin and direction lands exactly where C's
// fseek would; a position the stream cannot reach is a failed seek (-1) that
// leaves the position as it was. A position at or beyond the end of an input
// reads nothing; a reader that goes on reading there thousands of times is
// stopped by a thrown string, FreeImage's own kind of error. An exception a
// stream throws is kept and stops the transfer; the caller rethrows it once
// FreeImage has returned. A write the output does not take in full is
// remembered, and thrown as a string as a read at the end is (unless the
// writer is one that must run to its end, see FinishFailedWrites); every later
// write writes nothing.
class FreeImageStreamIo {
public:
    explicit FreeImageStreamIo(QV::IStreamIn& input);
    explicit FreeImageStreamIo(QV::IStreamOut& output);
    FreeImageStreamIo(const FreeImageStreamIo&) = delete;
    FreeImageStreamIo& operator=(const FreeImageStreamIo&) = delete;

    // The routine table that goes with this record as FreeImage's handle.
    static FreeImageIO* Routines();
    void* Handle() { return this; }

    int64_t Position() const { return m_position; }
    // A write did not take every byte: what was written is not the file.
    bool WriteFailed() const { return m_writeFailed; }
    // Throws what a stream threw during the transfer, if anything.
    void RethrowCaught();
    // A failed write returns a short count instead of throwing: for writers
    // that free what they hold only at their end (GIF's code table and TGA's
    // row are lost when a throw passes through them) and that then go on
    // writing nothing until their end.
    void FinishFailedWrites() { m_throwFailedWrites = false; }

    unsigned ReadBytes(void* buffer, unsigned size, unsigned count);
    unsigned WriteBytes(const void* buffer, unsigned size, unsigned count);
    // 0 on success, -1 on failure; origin SEEK_SET, SEEK_CUR or SEEK_END (any
    // other counts as SEEK_SET).
    int SeekTo(int64_t offset, int origin);

private:
    QV::IStreamCommon& Stream() const;
    int64_t StreamSize() const;

    QV::IStreamIn* m_input = nullptr;
    QV::IStreamOut* m_output = nullptr;
    int64_t m_position = 0;
    // The input was not moved to the position, which lies at or beyond its end.
    bool m_pastEnd = false;
    int m_readsAtTheEnd = 0;
    bool m_writeFailed = false;
    bool m_throwFailedWrites = true;
    std::exception_ptr m_caught;
};
