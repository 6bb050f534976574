// The readers of the older per-folder cache files on arbitrary bytes: the
// "V1.3" file behind its header (the input is compressed first, so that the
// fuzzer explores the entries rather than zlib's own format), the older file
// and the Windows ID lists of its entries. Every thumbnail that is read is
// applied to an item of a folder that holds the names the input asks for.
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder/legacy_cache.h"
#include "platform/text.h"

namespace {

// Fresh items named as short inputs name them ("a" to "z"), so that every
// run can apply what it reads.
QV::LegacyNameMap Names()
{
    QV::LegacyNameMap map;
    for (char c = 'a'; c <= 'z'; ++c)
        map[QV::LegacyNameKey(std::wstring(1, static_cast<wchar_t>(c)))] = new QV::RefObj<QV::FolderItem>();
    return map;
}

std::string TempPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("legacy_cache_fuzz_" + std::to_string(::getpid()) + ".qv")).string();
    return path;
}

void Write(const std::vector<uint8_t>& bytes)
{
    std::ofstream(TempPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = QV::Platform::FileNameToWide(TempPath());
    const std::atomic<bool> stop{false};
    std::vector<QV::LegacyCacheFault> faults;

    // The header and the count word as the input gives them, then the rest compressed.
    constexpr char kHeader[] = "Quorvandale V2.0 Cache File V1.3\nThis File Cannot be edited!";
    std::vector<uint8_t> file(kHeader, kHeader + sizeof kHeader);
    file.resize(100, 0);
    const std::size_t head = std::min<std::size_t>(size, 24);
    file.insert(file.end(), data, data + head);
    uLongf compressedSize = compressBound(size - head);
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, data + head, size - head, 1) == Z_OK) {
        file.insert(file.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(compressedSize));
        Write(file);
        QV::ReadLegacyCacheFile(Names(), path, SIZE{100, 100}, stop, faults);
    }

    // The older file: one zlib stream of the input.
    compressedSize = compressBound(size);
    compressed.resize(compressedSize);
    if (compress2(compressed.data(), &compressedSize, data, size, 1) == Z_OK) {
        compressed.resize(compressedSize);
        Write(compressed);
        QV::ReadOldLegacyCacheFile(Names(), path, SIZE{80, 80});
    }

    QV::LegacyCacheEntry entry;
    entry.m_idList.assign(data, data + size);
    entry.GetFileName();
    return 0;
}
