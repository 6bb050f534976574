// The hidden record a gallery written into its pictures' own folder keeps of
// the files it wrote there (a line each: "<size> <digest> <write time> <path
// below the folder>", the path byte for byte, leading spaces too, but for a
// backslash, a line feed and a carriage return, written as \\, \n and \r): a
// later run may replace those files, and both the writer's walk and the web
// view's preview leave them out of the folder's pictures, as long as each is
// still the very file the gallery left (one the user changed, or put under
// its name, is the user's). The record names no device or inode and no
// change time: a stick or a share mounted again gives its files new ones,
// and the gallery's files are still its own.
//
// In a shared folder anyone may leave a file under the record's name, so only
// a record of the user's own, that no one else may write, is read; and its
// entries claim nothing through a linked folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

class CGalleryRecord {
public:
    // The record's name in the gallery's top folder.
    static constexpr const wchar_t* kFileName = L".quorvandale-gallery";
    // A larger record is not read at all: this holds tens of thousands of
    // entries, more than any gallery writes into one folder.
    static constexpr ULONGLONG kLargestRecord = 4 << 20;

    // Forgets what was known and reads the record in `folder`, if any: only
    // one the user owns, that neither the group nor others may write, a
    // regular file under that very name, no larger than kLargestRecord and of
    // this version or the one before it, which named each file by its device
    // and inode too (the first one, which held only size and digest, claims
    // nothing). Each file is read for its digest at most once. With `within`
    // ("" or a relative folder ending in '/'), only the entries of files
    // directly in that folder below it are read, so that a look at one folder
    // does not read every file of a large gallery.
    void Load(const std::wstring& folder, const std::optional<std::wstring>& within = std::nullopt);
    // The file at `path`, below the record's folder, is the gallery's own.
    void Note(const std::wstring& path);
    // Writes the record, unless nothing was noted or its name holds a file
    // that is not a record of the user's own; no one else may write it.
    void Save() const;
    // The file at `path` is one the record lists, still as written, or the
    // record itself: never one of the folder's pictures.
    bool Contains(const std::wstring& path) const;
    bool Empty() const { return m_objects.empty(); }
    std::wstring RecordPath() const;

private:
    // A file as the gallery left it, as the record keeps it.
    struct Written {
        ULONGLONG size = 0;
        uint64_t digest = 0;
        ULONGLONG writeTime = 0;
    };
    // The object a listed file was found to be, as it was then: while it
    // stays that object, unchanged since (the change time no program can set
    // back, the write time beside it), it is the file the gallery left.
    struct Found {
        ULONGLONG size = 0;
        ULONGLONG changeTime = 0;
        ULONGLONG writeTime = 0;
    };
    using Object = std::pair<ULONGLONG, ULONGLONG>;

    void Add(const std::wstring& below, const Written& written, const Object& object, const Found& found);
    // The entries of a record read up to its header; `second` for one of
    // the version before this.
    void ReadEntries(const std::string& text, bool second, const std::optional<std::wstring>& within);

    // The folder, ending in '/'.
    std::wstring m_folder;
    // By the path below the folder.
    std::map<std::wstring, Written> m_entries;
    // The same files by the object each is now (device and inode).
    std::map<Object, Found> m_objects;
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
