#include "formats/image_loader_registry.h"

#include "formats/bmp/load_bmp.h"
#include "formats/compound_doc/load_compound_doc.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/load_free_image.h"
#include "formats/metafile/load_meta_file.h"
#include "formats/png/load_png.h"
#include "formats/psd/load_psd.h"
#include "formats/tiff/load_tiff.h"
#include "formats/wpg/load_wpg.h"

namespace {

// FreeImage's BMP (0), ICO (1), JPEG (2), PNG (13), TIFF (18) and PSD (20) are
// left out, and so is every number above 34 (formats of newer libraries and of
// external plug-ins), so that the program offers the same formats everywhere.
constexpr int kFreeImageFormats[] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
};

} // namespace

ImageLoaderRegistry::ImageLoaderRegistry(Contents contents)
{
    if (contents == Contents::BuiltIn)
        RegisterAll();
}

ImageLoaderRegistry::~ImageLoaderRegistry() { Clear(); }

void ImageLoaderRegistry::RegisterAll()
{
    // The formats with loaders of their own, most common first: JPEG, BMP, PNG,
    // TIFF, then PSD, WPG, metafiles and compound documents. Each is registered
    // as Register(std::make_unique<ImageLoaderFactory<CLoadXxx>>()) just before
    // its signatures, which look it up by extension; a loader joins this list
    // when it is built, and until then its signatures find nothing.
    Register(std::make_unique<ImageLoaderFactory<CLoadJpg>>());
    AddSignature(kSignatureJpeg, L"JPG");
    Register(std::make_unique<ImageLoaderFactory<CLoadBmp>>());
    AddSignature(kSignatureBmp, L"BMP");
    Register(std::make_unique<ImageLoaderFactory<CLoadPng>>());
    AddSignature(kSignaturePng, L"PNG");
    Register(std::make_unique<ImageLoaderFactory<CLoadTiff>>());
    AddSignature(kSignatureTiffIntel, L"TIF");
    AddSignature(kSignatureTiffMotorola, L"TIF");
    Register(std::make_unique<ImageLoaderFactory<CLoadPsd>>());
    Register(std::make_unique<ImageLoaderFactory<CLoadWpg>>());
    Register(std::make_unique<ImageLoaderFactory<CLoadMetaFile>>());
    Register(std::make_unique<ImageLoaderFactory<CLoadCompoundDoc>>());

    RegisterFreeImageFormats();
}

void ImageLoaderRegistry::RegisterFreeImageFormats()
{
    for (const int format : kFreeImageFormats)
        Register(std::make_unique<CLoadFreeImageFactory>(format));
}

void ImageLoaderRegistry::Register(std::unique_ptr<QV::IImageLoaderFactory> factory)
{
    QV::IImageLoaderFactory* const registered = factory.get();
    std::unique_ptr<QV::IImageLoaderFactory>& slot = m_keys[AsciiLowerCase(registered->GetKey())];
    if (slot)
        m_replaced.push_back(std::move(slot));
    slot = std::move(factory);

    for (const std::wstring& extension : SplitExtensionList(registered->GetExtensions()))
        m_extensions[AsciiLowerCase(extension)] = registered;
}

void ImageLoaderRegistry::AddSignature(uint16_t signature, std::wstring_view text)
{
    m_signatures[signature] = FindByKey(text);
}

QV::IImageLoaderFactory* ImageLoaderRegistry::FindByKey(std::wstring_view name) const
{
    const std::wstring lower = AsciiLowerCase(name);
    if (const auto key = m_keys.find(lower); key != m_keys.end())
        return key->second.get();
    std::wstring_view extension = lower;
    if (!extension.empty() && extension.front() == L'.')
        extension.remove_prefix(1);
    const auto found = m_extensions.find(std::wstring(extension));
    return found == m_extensions.end() ? nullptr : found->second;
}

QV::IImageLoaderFactory* ImageLoaderRegistry::FindBySignature(uint16_t signature) const
{
    const auto found = m_signatures.find(signature);
    return found == m_signatures.end() ? nullptr : found->second;
}

void ImageLoaderRegistry::Clear()
{
    m_signatures.clear();
    m_extensions.clear();
    m_keys.clear();
    m_replaced.clear();
}
