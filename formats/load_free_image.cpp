#include "formats/load_free_image.h"

#include <array>
#include <vector>

#include "platform/freeimage.h"
#include "platform/text.h"

namespace {

// FreeImage's texts are 8-bit; null when the library does not know the number.
std::wstring FromLibrary(const char* text) { return text == nullptr ? std::wstring() : QV::Platform::AnsiToWide(text); }

// Every depth a page of the program can have.
constexpr std::array<int, 8> kPageDepths = {1, 2, 4, 8, 15, 16, 24, 32};

} // namespace

std::wstring CLoadFreeImageFactory::GetKey() const
{
    return FromLibrary(FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

std::wstring CLoadFreeImageFactory::GetTitle() const
{
    return FromLibrary(FreeImage_GetFIFDescription(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

std::wstring CLoadFreeImageFactory::GetDescription() const { return GetTitle(); }

std::wstring CLoadFreeImageFactory::GetMimeType() const
{
    return FromLibrary(FreeImage_GetFIFMimeType(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

uint32_t CLoadFreeImageFactory::GetFlags() const
{
    const auto format = static_cast<FREE_IMAGE_FORMAT>(m_format);
    uint32_t flags = 0;
    // FreeImage calls some formats writable that it writes only from its own
    // floating-point bitmaps (HDR, EXR, PFM); the program never has those, so
    // they are not offered for saving.
    if (FreeImage_FIFSupportsWriting(format)) {
        for (const int depth : kPageDepths) {
            if (FreeImage_FIFSupportsExportBPP(format, depth)) {
                flags |= FlagCanWrite;
                break;
            }
        }
    }
    if (format == FIF_JPEG || format == FIF_PNG || format == FIF_GIF)
        flags |= FlagWebFormat;
    return flags;
}

QV::IImageLoader* CLoadFreeImageFactory::CreateLoader() const { return new QV::RefObj<CLoadFreeImage>(m_format); }

std::wstring CLoadFreeImageFactory::GetDefaultExtension() const
{
    const std::wstring name = GetKey();
    const std::vector<std::wstring> extensions = SplitExtensionList(GetExtensions());
    for (const std::wstring& extension : extensions)
        if (AsciiLowerCase(extension) == AsciiLowerCase(name))
            return name;
    // PBMRAW, PGMRAW and PPMRAW list only "pbm", "pgm" and "ppm": a file saved
    // as "x.PBMRAW" would not be found again by its extension.
    return extensions.empty() ? name : AsciiUpperCase(extensions.front());
}

std::wstring CLoadFreeImageFactory::GetExtensions() const
{
    return FromLibrary(FreeImage_GetFIFExtensionList(static_cast<FREE_IMAGE_FORMAT>(m_format)));
}

CLoadFreeImage::CLoadFreeImage(int format)
    : m_format(format),
      m_name(FromLibrary(FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(format)))),
      m_description(FromLibrary(FreeImage_GetFIFDescription(static_cast<FREE_IMAGE_FORMAT>(format))))
{
}

bool CLoadFreeImage::Read(const std::wstring&, QV::IStreamIn&, QV::IImageStream&, QV::IStatus&) { return false; }

bool CLoadFreeImage::Write(const std::wstring&, QV::IStreamOut&, const QV::Image&, QV::IStatus&) { return false; }
