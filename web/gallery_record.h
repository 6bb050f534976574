// The hidden record a gallery written into its pictures' own folder keeps of
// the files it wrote there ("<size> <digest> <path below the folder>" a line):
// a later run may replace those files, and both the writer's walk and the web
// view's preview leave them out of the folder's pictures, as long as each is
// still as the gallery left it (one the user changed or put under its name is
// the user's).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

class CGalleryRecord {
public:
    // The record's name in the gallery's top folder.
    static constexpr const wchar_t* kFileName = L".quorvandale-gallery";

    // Forgets what was known and reads the record in `folder`, if any. With
    // `within` ("" or a relative folder ending in '/'), only the entries of
    // files directly in that folder below it are read, so that a look at one
    // folder does not read every file of a large gallery.
    void Load(const std::wstring& folder, const std::optional<std::wstring>& within = std::nullopt);
    // The file at `path`, below the record's folder, is the gallery's own.
    void Note(const std::wstring& path);
    // Writes the record, unless nothing was noted or a file of the user's
    // holds its name.
    void Save() const;
    // The file at `path` is one the record lists, still as written, or the
    // record itself: never one of the folder's pictures.
    bool Contains(const std::wstring& path) const;
    bool Empty() const { return m_objects.empty(); }
    std::wstring RecordPath() const;

private:
    // The folder, ending in '/'.
    std::wstring m_folder;
    // By the path below the folder: the size and a digest of the content.
    std::map<std::wstring, std::pair<ULONGLONG, uint64_t>> m_entries;
    // The same files by the object each is now (device and inode).
    std::set<std::pair<ULONGLONG, ULONGLONG>> m_objects;
};

// The records that may list files of `folder`: its own and those of the
// folders above it (a gallery written with its sub-folders records their
// files in its top folder), each read only for the files of `folder`.
class CGalleryRecords {
public:
    explicit CGalleryRecords(const std::wstring& folder);
    bool Contains(const std::wstring& path) const;

private:
    std::vector<CGalleryRecord> m_records;
};
