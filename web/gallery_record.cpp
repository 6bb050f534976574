#include "web/gallery_record.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/path_helpers.h"
#include "platform/file_handle.h"
#include "platform/text.h"

namespace {

// The first record held only the files' sizes and digests: it is read as
// claiming nothing. The second named each file by its device, inode and
// change time as well, and left out a path that broke its line.
constexpr std::string_view kGalleryRecordHeaderFirst = "Quorvandale gallery files 1\n";
constexpr std::string_view kGalleryRecordHeaderSecond = "Quorvandale gallery files 2\n";
constexpr std::string_view kGalleryRecordHeader = "Quorvandale gallery files 3\n";
static_assert(kGalleryRecordHeader.size() == kGalleryRecordHeaderFirst.size() &&
              kGalleryRecordHeader.size() == kGalleryRecordHeaderSecond.size());

ULONGLONG GalleryRecordTime(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A regular file under that very name (no link), with no other name.
bool PlainGalleryFile(const std::wstring& path, QV::Platform::FileInformation& information)
{
    return QV::Platform::GetLinkInformation(path, information) && information.isRegularFile &&
           !QV::Platform::IsLinkOrSharedName(path);
}

// The file `below` the folder (which ends in '/'), reached through folders
// alone: every part of the path is a folder itself, never a link to one,
// and the last a plain file.
bool PlainGalleryFileBelow(const std::wstring& folder, const std::wstring& below,
                           QV::Platform::FileInformation& information)
{
    for (std::size_t start = 0;;) {
        const std::size_t slash = below.find(L'/', start);
        const std::wstring_view part = std::wstring_view(below).substr(start, slash - start);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        if (slash == std::wstring::npos)
            return PlainGalleryFile(folder + below, information);
        QV::Platform::FileInformation parent;
        if (!QV::Platform::GetLinkInformation(folder + below.substr(0, slash), parent) || !parent.isFolder)
            return false;
        start = slash + 1;
    }
}

// FNV-1a over the bytes of the file `named` describes: enough to tell the
// file a gallery wrote from another the user put under its name. False when
// it cannot be read, or another file took the name meanwhile.
bool GalleryFileDigest(const std::wstring& path, const QV::Platform::FileInformation& named, uint64_t& digest)
{
    QV::CFile file;
    QV::Platform::FileInformation opened;
    if (!file.OpenRead(path) || !QV::Platform::GetFileInformation(file.GetPlainFile(), opened) ||
        !QV::Platform::IsSameObject(named, opened))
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

enum class GalleryRecordKind { None, First, Second, Current };

// Opens the record at `path` and reads its header, which is all that is read:
// a plain file of the user's own under that very name. `trusted` asks too
// that no one else may write it and that it is no larger than the bound, so
// that its entries may be believed. None for anything else.
GalleryRecordKind OpenGalleryRecord(const std::wstring& path, QV::CFile& file, bool trusted)
{
    QV::Platform::FileInformation named;
    QV::Platform::FileInformation opened;
    if (!PlainGalleryFile(path, named) || !file.OpenRead(path) ||
        !QV::Platform::GetFileInformation(file.GetPlainFile(), opened) || !QV::Platform::IsSameObject(named, opened) ||
        !opened.isRegularFile || !opened.ownedByUser)
        return GalleryRecordKind::None;
    if (trusted && (opened.writableByOthers || opened.size > CGalleryRecord::kLargestRecord))
        return GalleryRecordKind::None;
    std::string header(kGalleryRecordHeader.size(), '\0');
    DWORD read = 0;
    if (!file.Read(header.data(), static_cast<DWORD>(header.size()), &read) || read != header.size())
        return GalleryRecordKind::None;
    if (header == kGalleryRecordHeader)
        return GalleryRecordKind::Current;
    if (header == kGalleryRecordHeaderSecond)
        return GalleryRecordKind::Second;
    return header == kGalleryRecordHeaderFirst ? GalleryRecordKind::First : GalleryRecordKind::None;
}

// The path's bytes on one line of the record, as they are but for the three
// that would break the line or be taken for an escape.
std::string EscapeRecordedPath(std::string_view path)
{
    std::string escaped;
    escaped.reserve(path.size());
    for (const char byte : path) {
        switch (byte) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += byte;
        }
    }
    return escaped;
}

// The path a line of the record holds; nothing for an escape the record
// never writes (a line damaged, or not the record's).
std::optional<std::string> UnescapeRecordedPath(std::string_view escaped)
{
    std::string path;
    path.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            path += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return std::nullopt;
        switch (escaped[i]) {
        case '\\':
            path += '\\';
            break;
        case 'n':
            path += '\n';
            break;
        case 'r':
            path += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return path;
}

// Reads the numbers at the front of a line of the record, each in its base
// and followed by one space, into `numbers`; `rest` is what follows them.
bool ReadRecordNumbers(std::string_view line, std::span<const int> bases, std::span<unsigned long long> numbers,
                       std::string_view& rest)
{
    const char* at = line.data();
    const char* const end = line.data() + line.size();
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const auto [next, error] = std::from_chars(at, end, numbers[i], bases[i]);
        if (error != std::errc() || next == end || *next != ' ')
            return false;
        at = next + 1;
    }
    rest = std::string_view(at, static_cast<std::size_t>(end - at));
    return true;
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
    GalleryRecordKind kind = GalleryRecordKind::None;
    {
        QV::CFile file;
        kind = OpenGalleryRecord(RecordPath(), file, true);
        if (kind != GalleryRecordKind::Current && kind != GalleryRecordKind::Second)
            return;
        // The file may have grown since its size was looked at.
        char buffer[1 << 14];
        DWORD read = 0;
        while (file.Read(buffer, sizeof buffer, &read) && read > 0) {
            if (text.size() + read > kLargestRecord)
                return;
            text.append(buffer, read);
        }
    }
    ReadEntries(text, kind == GalleryRecordKind::Second, within);
}

void CGalleryRecord::ReadEntries(const std::string& text, bool second, const std::optional<std::wstring>& within)
{
    // "<size> <digest> <write time> <path>", or in the second version
    // "<size> <digest> <device> <inode> <change time> <write time> <path>"
    // with the path as it is. Its device, inode and change time are not
    // looked at: a remount gives them new values, and the digest of the
    // whole content says whether the file is the one written.
    static constexpr int kBases[] = {10, 16, 10};
    static constexpr int kSecondBases[] = {10, 16, 10, 10, 10, 10};
    const std::span<const int> bases = second ? std::span<const int>(kSecondBases) : std::span<const int>(kBases);
    // Many entries may name one file (a record made to slow every look at
    // the folder): each file is read once.
    std::map<Object, std::optional<uint64_t>> digests;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        unsigned long long numbers[std::size(kSecondBases)] = {};
        std::string_view rest;
        if (!ReadRecordNumbers(line, bases, numbers, rest))
            continue;
        const std::optional<std::string> bytes = second ? std::string(rest) : UnescapeRecordedPath(rest);
        if (!bytes || bytes->empty())
            continue;
        const Written entry{numbers[0], numbers[1], numbers[bases.size() - 1]};
        const std::wstring below = QV::Platform::FileNameToWide(*bytes);
        if (within && (!below.starts_with(*within) || below.find(L'/', within->size()) != std::wstring::npos))
            continue;
        // Only the very file the gallery wrote, unchanged since: one the user
        // changed or put under that name is the user's.
        QV::Platform::FileInformation information;
        if (!PlainGalleryFileBelow(m_folder, below, information) || information.size != entry.size ||
            GalleryRecordTime(information.lastWriteTime) != entry.writeTime)
            continue;
        const Object object{information.device, information.inode};
        auto [known, added] = digests.try_emplace(object);
        if (added) {
            uint64_t digest = 0;
            if (GalleryFileDigest(m_folder + below, information, digest))
                known->second = digest;
        }
        if (known->second == entry.digest)
            Add(below, entry, object,
                Found{information.size, GalleryRecordTime(information.lastChangeTime), entry.writeTime});
    }
}

void CGalleryRecord::Add(const std::wstring& below, const Written& written, const Object& object, const Found& found)
{
    m_entries[below] = written;
    m_objects[object] = found;
}

void CGalleryRecord::Note(const std::wstring& path)
{
    if (m_folder.empty() || !path.starts_with(m_folder))
        return;
    const std::wstring below = path.substr(m_folder.size());
    if (below.empty())
        return;
    QV::Platform::FileInformation information;
    uint64_t digest = 0;
    if (!PlainGalleryFileBelow(m_folder, below, information) || !GalleryFileDigest(path, information, digest))
        return;
    const ULONGLONG writeTime = GalleryRecordTime(information.lastWriteTime);
    Add(below, Written{information.size, digest, writeTime}, Object{information.device, information.inode},
        Found{information.size, GalleryRecordTime(information.lastChangeTime), writeTime});
}

bool CGalleryRecord::Contains(const std::wstring& path) const
{
    if (m_folder.empty())
        return false;
    QV::Platform::FileInformation information;
    if (!PlainGalleryFile(path, information))
        return false;
    const auto found = m_objects.find(Object{information.device, information.inode});
    if (found != m_objects.end() && found->second.size == information.size &&
        found->second.changeTime == GalleryRecordTime(information.lastChangeTime) &&
        found->second.writeTime == GalleryRecordTime(information.lastWriteTime))
        return true;
    return RecordFileNameOf(path) == kFileName && QV::Platform::IsSameObject(path, RecordPath());
}

void CGalleryRecord::Save() const
{
    if (m_entries.empty())
        return;
    const std::wstring path = RecordPath();
    const bool existed = QV::Platform::PathExists(path) || QV::Platform::IsSymbolicLink(path);
    if (existed) {
        // Only a record of the user's own is replaced.
        QV::CFile file;
        if (OpenGalleryRecord(path, file, false) == GalleryRecordKind::None)
            return;
    }
    std::string text(kGalleryRecordHeader);
    for (const auto& [below, written] : m_entries) {
        char numbers[80];
        std::snprintf(numbers, sizeof numbers, "%llu %016llx %llu ", static_cast<unsigned long long>(written.size),
                      static_cast<unsigned long long>(written.digest),
                      static_cast<unsigned long long>(written.writeTime));
        text += numbers + EscapeRecordedPath(QV::Platform::WideToFileName(below)) + "\n";
    }
    {
        QV::CFileTemp file;
        if (!file.OpenWrite(path))
            return;
        if (!existed)
            file.SetNoReplace([](std::wstring&) { return false; });
        DWORD written = 0;
        file.Write(text.data(), static_cast<DWORD>(text.size()), &written);
        if (!file.Close(&QV::g_NullStatus))
            return;
    }
    // A record others may write is never read: under a mask that lets the
    // group write new files, it is kept to its owner.
    QV::CFile file;
    QV::Platform::FileInformation named;
    QV::Platform::FileInformation opened;
    if (PlainGalleryFile(path, named) && named.writableByOthers && file.OpenRead(path) &&
        QV::Platform::GetFileInformation(file.GetPlainFile(), opened) && QV::Platform::IsSameObject(named, opened) &&
        opened.ownedByUser)
        QV::Platform::ApplyPermissions(file.GetPlainFile(),
                                   {QV::Platform::PermissionsOf(path).mode & ~static_cast<unsigned>(022), -1});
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
