#include "web/gallery_record.h"

#include <cstdio>
#include <vector>

#include "base/file.h"
#include "base/path_helpers.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace {

constexpr const char* kGalleryRecordHeader = "Quorvandale gallery files 1";

// FNV-1a over a file's bytes: enough to tell the file a gallery wrote from
// another the user put under its name. False when it cannot be read.
bool GalleryFileDigest(const std::wstring& path, uint64_t& digest)
{
    QV::CFile file;
    if (!file.OpenRead(path))
        return false;
    uint64_t hash = 14695981039346656037ULL;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!file.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return false;
        if (read == 0)
            break;
        for (DWORD i = 0; i < read; ++i)
            hash = (hash ^ buffer[i]) * 1099511628211ULL;
    }
    digest = hash;
    return true;
}

// A regular file under that very name (no link), with no other name.
bool PlainGalleryFile(const std::wstring& path, QV::Platform::FileInformation& information)
{
    return QV::Platform::GetLinkInformation(path, information) && information.isRegularFile &&
           !QV::Platform::IsLinkOrSharedName(path);
}

std::wstring RecordFileNameOf(std::wstring path)
{
    QV::StripToFileName(path);
    return path;
}

} // namespace

std::wstring CGalleryRecord::RecordPath() const { return m_folder + kFileName; }

void CGalleryRecord::Load(const std::wstring& folder, const std::optional<std::wstring>& within)
{
    m_folder = folder;
    if (m_folder.empty() || m_folder.back() != L'/')
        m_folder += L'/';
    m_entries.clear();
    m_objects.clear();
    std::string text;
    {
        QV::CFile file;
        QV::Platform::FileInformation information;
        if (!PlainGalleryFile(RecordPath(), information) || !file.OpenRead(RecordPath()))
            return;
        char buffer[4096];
        DWORD read = 0;
        while (file.Read(buffer, sizeof buffer, &read) && read > 0)
            text.append(buffer, read);
    }
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kGalleryRecordHeader)
                return;
            first = false;
            continue;
        }
        unsigned long long size = 0;
        unsigned long long digest = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%llu %16llx %n", &size, &digest, &used) != 2 || used <= 0)
            continue;
        const std::wstring below = QV::Platform::Utf8ToWide(line.substr(static_cast<std::size_t>(used)));
        if (within && (!below.starts_with(*within) || below.find(L'/', within->size()) != std::wstring::npos))
            continue;
        const std::wstring path = m_folder + below;
        QV::Platform::FileInformation information;
        uint64_t now = 0;
        // Only a file still as the gallery left it: one the user changed or
        // put under that name is the user's.
        if (below.empty() || below.find(L"..") != std::wstring::npos || !PlainGalleryFile(path, information) ||
            information.size != size || !GalleryFileDigest(path, now) || now != digest)
            continue;
        m_entries[below] = {information.size, now};
        m_objects.insert({information.device, information.inode});
    }
}

void CGalleryRecord::Note(const std::wstring& path)
{
    QV::Platform::FileInformation information;
    uint64_t digest = 0;
    if (m_folder.empty() || !path.starts_with(m_folder) || !PlainGalleryFile(path, information) ||
        !GalleryFileDigest(path, digest))
        return;
    const std::wstring below = path.substr(m_folder.size());
    // One entry a line: a name that breaks a line is left out, and so stays the user's.
    if (below.empty() || below.find_first_of(L"\r\n") != std::wstring::npos)
        return;
    m_entries[below] = {information.size, digest};
    m_objects.insert({information.device, information.inode});
}

bool CGalleryRecord::Contains(const std::wstring& path) const
{
    if (m_folder.empty())
        return false;
    QV::Platform::FileInformation information;
    if (!PlainGalleryFile(path, information))
        return false;
    if (m_objects.contains({information.device, information.inode}))
        return true;
    return RecordFileNameOf(path) == kFileName && QV::Platform::IsSameObject(path, RecordPath());
}

void CGalleryRecord::Save() const
{
    if (m_entries.empty())
        return;
    const std::wstring path = RecordPath();
    const bool existed = QV::Platform::PathExists(path);
    if (existed) {
        // Only a record of ours is replaced.
        QV::Platform::FileInformation information;
        std::string head;
        QV::CFile file;
        if (!PlainGalleryFile(path, information) || !file.OpenRead(path))
            return;
        head.resize(std::char_traits<char>::length(kGalleryRecordHeader) + 1);
        DWORD read = 0;
        if (!file.Read(head.data(), static_cast<DWORD>(head.size()), &read) ||
            head.substr(0, read) != std::string(kGalleryRecordHeader) + "\n")
            return;
    }
    std::string text = std::string(kGalleryRecordHeader) + "\n";
    for (const auto& [below, content] : m_entries) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%llu %016llx ", static_cast<unsigned long long>(content.first),
                      static_cast<unsigned long long>(content.second));
        text += numbers + QV::Platform::WideToUtf8(below) + "\n";
    }
    QV::CFileTemp file;
    if (!file.OpenWrite(path))
        return;
    if (!existed)
        file.SetNoReplace([](std::wstring&) { return false; });
    DWORD written = 0;
    file.Write(text.data(), static_cast<DWORD>(text.size()), &written);
    file.Close(&QV::g_NullStatus);
}

CGalleryRecords::CGalleryRecords(const std::wstring& folder)
{
    // From the folder up to the root, each record read for the files of
    // `folder` alone (its path below that record's folder).
    std::wstring above = folder;
    while (!above.empty() && above.back() == L'/' && above.size() > 1)
        above.pop_back();
    std::wstring within;
    for (;;) {
        if (QV::Platform::PathExists(above + (above.ends_with(L'/') ? L"" : L"/") + CGalleryRecord::kFileName)) {
            CGalleryRecord record;
            record.Load(above, within);
            // The folder's own record is itself never a picture of it.
            if (!record.Empty() || within.empty())
                m_records.push_back(std::move(record));
        }
        const std::size_t slash = above.rfind(L'/');
        if (slash == std::wstring::npos || above.size() <= 1)
            break;
        within = above.substr(slash + 1) + L"/" + within;
        above = slash == 0 ? std::wstring(L"/") : above.substr(0, slash);
    }
}

bool CGalleryRecords::Contains(const std::wstring& path) const
{
    for (const CGalleryRecord& record : m_records)
        if (record.Contains(path))
            return true;
    return false;
}
