// Reads a zip archive back with minizip's reader, for tests of what the program
// writes: each entry's name as stored, its flags, its DOS date and time, its data.
#pragma once

#include <unzip.h>

#include <string>
#include <vector>

namespace QV::Test {

struct ZipEntry {
    std::string name;
    unsigned long flags = 0;
    unsigned long dosDate = 0;
    std::string data;
};

// Empty when the archive cannot be opened; an entry whose data cannot be read
// back (a wrong CRC included) gets the data "<unreadable>".
inline std::vector<ZipEntry> ReadZip(const std::string& path)
{
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return entries;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ZipEntry entry{name, info.flag, info.dosDate, {}};
        bool readable = unzOpenCurrentFile(zip) == UNZ_OK;
        char buffer[4096];
        int read = 0;
        while (readable && (read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            entry.data.append(buffer, static_cast<size_t>(read));
        readable = readable && read == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        if (!readable)
            entry.data = "<unreadable>";
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

} // namespace QV::Test
