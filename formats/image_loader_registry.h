// The one table of image formats: owns every format factory and answers which
// format has a key or file extension, which format a file's first two bytes
// name, and what formats there are, in key order. Built once on the UI thread
// before any worker starts, then only read (no lock), and cleared after the
// workers have stopped. The main window's application state holds the
// program's registry; tests make their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_loader.h"

// The first two bytes of a file as a little-endian number.
constexpr uint16_t kSignatureJpeg = 0xD8FF;          // FF D8
constexpr uint16_t kSignatureBmp = 0x4D42;           // "BM"
constexpr uint16_t kSignaturePng = 0x5089;           // 89 "P"
constexpr uint16_t kSignatureTiffIntel = 0x4949;     // "II"
constexpr uint16_t kSignatureTiffMotorola = 0x4D4D;  // "MM"

class ImageLoaderRegistry {
public:
    enum class Contents {
        BuiltIn,  // every format the program knows (RegisterAll)
        Empty,    // nothing yet: for callers that register their own formats
    };

    // Construction with the built-in formats asks FreeImage about its formats,
    // so it comes after FreeImage has started. Throws std::bad_alloc.
    explicit ImageLoaderRegistry(Contents contents = Contents::BuiltIn);
    ~ImageLoaderRegistry();
    ImageLoaderRegistry(const ImageLoaderRegistry&) = delete;
    ImageLoaderRegistry& operator=(const ImageLoaderRegistry&) = delete;

    // Registers the formats with loaders of their own, most common first, each
    // followed by its signatures, then FreeImage's formats.
    void RegisterAll();
    // FreeImage's formats 3-12, 14-17, 19 and 21-34: those its library always
    // has and the program has no loader of its own for.
    void RegisterFreeImageFormats();

    // Takes the factory and enters it under its key and under each of its
    // extensions, both lower-cased. A key or extension already present goes to
    // the new factory. A factory whose key is taken over stays owned (and
    // reachable by what still names it) until Clear.
    void Register(std::unique_ptr<QV::IImageLoaderFactory> factory);
    // Stores FindByKey(text) under the signature, also when it is null.
    void AddSignature(uint16_t signature, std::wstring_view text);

    // The factory of a format key, an extension, or an extension with its
    // leading "."; case does not matter. Null for anything else.
    QV::IImageLoaderFactory* FindByKey(std::wstring_view name) const;
    QV::IImageLoaderFactory* FindBySignature(uint16_t signature) const;

    // Calls visit(factory) for every format in ascending lower-cased key order.
    template <typename Visit>
    bool ForEachFactory(Visit&& visit) const
    {
        for (const auto& entry : m_keys)
            visit(entry.second.get());
        return true;
    }

    // Calls visit(extension, factory) for every extension (lower-cased, without
    // the dot) in ascending order.
    template <typename Visit>
    void ForEachExtension(Visit&& visit) const
    {
        for (const auto& entry : m_extensions)
            visit(entry.first, entry.second);
    }

    // Destroys every factory and empties the maps; every lookup then gives null.
    // No other thread may use the registry meanwhile.
    void Clear();

private:
    std::map<uint16_t, QV::IImageLoaderFactory*> m_signatures;
    std::map<std::wstring, QV::IImageLoaderFactory*> m_extensions;
    std::map<std::wstring, std::unique_ptr<QV::IImageLoaderFactory>> m_keys;
    // Factories whose key a later one took over.
    std::vector<std::unique_ptr<QV::IImageLoaderFactory>> m_replaced;
};
