// The formats served through FreeImage: CLoadFreeImageFactory describes one
// FreeImage format by its number, asking the library on every call, and creates
// its loader, CLoadFreeImage. The format registry makes one factory per number.
#pragma once

#include <string>

#include "formats/image_loader.h"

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
    explicit CLoadFreeImage(int format);

    // Not built yet: every read and write fails.
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override;
    bool Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status) override;
    // The format's description.
    std::wstring GetTitle() override { return m_description; }

protected:
    const int m_format;
    const std::wstring m_name;
    const std::wstring m_description;
};
