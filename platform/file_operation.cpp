#include "platform/file_operation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_handle.h"
#include "platform/folder_entries.h"
#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr GFileCopyFlags kNoFollow = G_FILE_COPY_NOFOLLOW_SYMLINKS;
// Hidden names tried for a link made beside the file it replaces.
constexpr int kLinkNameAttempts = 100;
// A file replaced after the user's Yes whose name another program changed
// meanwhile (for a link, say): nothing was written.
constexpr const wchar_t* kNameChangedDuringCopy =
    L"The destination file's name was changed by another program during the copy.";
constexpr const wchar_t* kNameChangedDuringMove =
    L"The destination file's name was changed by another program during the move.";

GObjectPtr<GFile> FileFromPath(const std::wstring& path) { return FileFromText(WideToFileName(path)); }

GObjectPtr<GFile> ChildOf(GFile* folder, GFile* source)
{
    GCharPtr name(g_file_get_basename(source));
    return GObjectPtr<GFile>(g_file_get_child(folder, name.get()));
}

bool IsRealDirectory(GFile* file)
{
    return g_file_query_file_type(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) == G_FILE_TYPE_DIRECTORY;
}

bool IsRealRegularFile(GFile* file)
{
    return g_file_query_file_type(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) == G_FILE_TYPE_REGULAR;
}

bool IsRealSymbolicLink(GFile* file)
{
    return g_file_query_file_type(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr) == G_FILE_TYPE_SYMBOLIC_LINK;
}


// Whether `target` lies in `folder` or is that folder, by where things really
// are (see Platform::IsInsideFolder); a location outside the file system
// compares by its address.
bool IsInsideFolder(GFile* target, GFile* folder)
{
    const GCharPtr folderPath(g_file_get_path(folder));
    const GCharPtr targetPath(g_file_get_path(target));
    if (!folderPath || !targetPath)
        return g_file_equal(target, folder) || g_file_has_prefix(target, folder);
    if (!PathExists(FileNameToWide(folderPath.get())))
        return g_file_has_prefix(target, folder);
    return Platform::IsInsideFolder(FileNameToWide(targetPath.get()), FileNameToWide(folderPath.get()));
}

std::wstring PathOf(GFile* file)
{
    const GCharPtr path(g_file_get_path(file));
    return path ? FileNameToWide(path.get()) : std::wstring();
}

// Whether `source` and `target` are one file: the same path, or paths that
// lead to one file once each is followed through its links (a link to it, a
// second hard name, the same folder reached through another mount point).
// Copied or moved onto itself, the file would be lost: a copy empties it
// before reading it, a link copied over it leaves a link to itself, a move
// across mount points removes the source after copying it onto itself.
bool IsSameFile(GFile* source, GFile* target)
{
    if (g_file_equal(source, target))
        return true;
    const std::wstring sourcePath = PathOf(source);
    const std::wstring targetPath = PathOf(target);
    return !sourcePath.empty() && !targetPath.empty() && IsSameObject(sourcePath, targetPath);
}

// Whether the name `target` reaches the very entry `source` names only
// because the file system folds names (a change of case where case is
// ignored): both name one object in one folder, where no entry is spelt as
// `target` is. A second hard name is an entry of its own.
bool IsFoldedNameOfSource(GFile* source, GFile* target)
{
    const std::wstring sourcePath = PathOf(source);
    const std::wstring targetPath = PathOf(target);
    FileInformation a;
    FileInformation b;
    if (sourcePath.empty() || targetPath.empty() || !GetLinkInformation(sourcePath, a) ||
        !GetLinkInformation(targetPath, b) || !IsSameObject(a, b) ||
        !IsSameObject(FolderOf(sourcePath), FolderOf(targetPath)))
        return false;
    const FolderEntries folder(FolderOf(targetPath));
    if (!folder.IsOpen())
        return false;
    const GCharPtr name(g_file_get_basename(target));
    const std::wstring spelt = FileNameToWide(name.get());
    for (const FolderEntry& entry : folder.List(spelt)) {
        if (entry.name == spelt)
            return false;
    }
    return true;
}

class FileOperation {
public:
    FileOperation(SHFILEOPSTRUCTW& operation, IFileOperationHost& host, IFileReplacer& replacer)
        : m_op(operation), m_host(host), m_replacer(replacer)
    {
    }

    int Run()
    {
        switch (m_op.wFunc) {
        case FO_DELETE:
            Delete();
            break;
        case FO_COPY:
        case FO_MOVE:
            TransferAll(m_op.wFunc == FO_MOVE);
            break;
        case FO_RENAME:
            Rename();
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
        if (m_cancelled) {
            m_op.fAnyOperationsAborted = true;
            return ERROR_CANCELLED;
        }
        return m_result;
    }

private:
    void Delete()
    {
        const bool toTrash = (m_op.fFlags & FOF_ALLOWUNDO) != 0;
        if ((m_op.fFlags & FOF_NOCONFIRMATION) == 0 && !m_host.ConfirmDelete(m_op.pFrom, toTrash)) {
            m_cancelled = true;
            return;
        }
        for (const std::wstring& path : m_op.pFrom) {
            GObjectPtr<GFile> file = Source(path);
            if (!file)
                continue;
            if (toTrash) {
                GErrorHolder error;
                if (!g_file_trash(file.get(), nullptr, error.Out()))
                    Fail(file.get(), error);
            } else {
                DeleteTree(file.get());
            }
        }
    }

    void TransferAll(bool move)
    {
        GObjectPtr<GFile> destination = FileFromPath(m_op.pTo);
        if (!destination || m_op.pFrom.empty()) {
            m_result = ERROR_INVALID_PARAMETER;
            return;
        }
        bool intoFolder = g_file_query_file_type(destination.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
        // Several items go into the destination, made when missing.
        const bool makeFolder = !intoFolder && m_op.pFrom.size() > 1;
        intoFolder = intoFolder || makeFolder;
        // Nothing is made, not even the destination folder, when a folder
        // would go into itself.
        for (const std::wstring& path : m_op.pFrom) {
            GObjectPtr<GFile> source = FileFromPath(path);
            if (!source)
                continue;
            GObjectPtr<GFile> target = intoFolder ? ChildOf(destination.get(), source.get()) : RefTarget(destination.get());
            if (RefuseIntoItself(source.get(), target.get()))
                return;
        }
        if (makeFolder) {
            GErrorHolder error;
            if (!g_file_make_directory_with_parents(destination.get(), nullptr, error.Out())) {
                Fail(destination.get(), error);
                return;
            }
        }
        for (const std::wstring& path : m_op.pFrom) {
            GObjectPtr<GFile> source = Source(path);
            if (!source)
                continue;
            GObjectPtr<GFile> target = intoFolder ? ChildOf(destination.get(), source.get()) : RefTarget(destination.get());
            Transfer(source.get(), target.get(), move);
            if (m_cancelled)
                return;
        }
    }

    // True, with the error reported, when the source is a folder and the
    // target lies inside it: the copy would go on copying itself.
    bool RefuseIntoItself(GFile* source, GFile* target)
    {
        if (!IsRealDirectory(source) || g_file_equal(source, target) || !IsInsideFolder(target, source))
            return false;
        FailWith(FileParseName(source), DE_DESTSUBTREE, L"The destination folder is inside the source folder.");
        return true;
    }

    void Rename()
    {
        GObjectPtr<GFile> target = FileFromPath(m_op.pTo);
        if (!target || m_op.pFrom.size() != 1) {
            m_result = ERROR_INVALID_PARAMETER;
            return;
        }
        if (GObjectPtr<GFile> source = Source(m_op.pFrom.front()); source && !RefuseIntoItself(source.get(), target.get()))
            Transfer(source.get(), target.get(), true);
    }

    static GObjectPtr<GFile> RefTarget(GFile* file) { return GObjectPtr<GFile>(G_FILE(g_object_ref(file))); }

    GObjectPtr<GFile> Source(const std::wstring& path)
    {
        GObjectPtr<GFile> file = FileFromPath(path);
        if (!file)
            FailWith(path, ERROR_INVALID_PARAMETER, L"Not an absolute path.");
        return file;
    }

    // One item, file or folder, to `target`.
    void Transfer(GFile* source, GFile* target, bool move)
    {
        // A move to its own path is the file system's to judge, and so is a
        // move to a name that the file system folds onto the source's own
        // (a rename that changes only case on a file system that ignores it).
        // Any other way onto the same file is refused before anything is
        // asked or written.
        if (move && g_file_equal(source, target))
            return;
        if (IsSameFile(source, target) && !(move && IsFoldedNameOfSource(source, target))) {
            FailWith(FileParseName(source), DE_SAMEFILE, L"The source and destination are the same file.");
            return;
        }
        if (!IsRealDirectory(source)) {
            TransferFile(source, target, move);
            return;
        }
        if (move) {
            // A rename when nothing is in the way and both lie on one file system.
            GErrorHolder error;
            if (g_file_move(source, target, static_cast<GFileCopyFlags>(kNoFollow | G_FILE_COPY_NO_FALLBACK_FOR_MOVE), nullptr,
                            nullptr, nullptr, error.Out()))
                return;
            if (!error.Is(G_IO_ERROR_EXISTS) && !error.Is(G_IO_ERROR_WOULD_RECURSE) && !error.Is(G_IO_ERROR_NOT_SUPPORTED) &&
                !error.Is(G_IO_ERROR_WOULD_MERGE)) {
                Fail(source, error);
                return;
            }
        }
        TransferFolderContents(source, target, move);
    }

    void TransferFile(GFile* source, GFile* target, bool move)
    {
        GErrorHolder error;
        if (CopyOrMove(source, target, move, kNoFollow, error))
            return;
        if (!error.Is(G_IO_ERROR_EXISTS)) {
            Fail(source, error);
            return;
        }
        switch (m_host.ConfirmOverwrite(FileParseName(source), FileParseName(target))) {
        case OverwriteAnswer::Cancel:
            m_cancelled = true;
            return;
        case OverwriteAnswer::No:
            return;
        case OverwriteAnswer::Yes:
            Replace(source, target, move);
            return;
        }
    }

    // The library's own overwrite lets go of the old file before the new one
    // is whole: on a full disk the user would lose it for a cut copy, and for
    // a link that cannot be made the old file would be gone all the same. So
    // a file or a link takes the other's place in one step: a move on one
    // file system is a rename; a link is made beside the target and renamed
    // over it; a file is copied into place by the replacer. A move then
    // removes the source, as the library's move across file systems does,
    // keeping the moved file's permissions and times.
    void Replace(GFile* source, GFile* target, bool move)
    {
        GErrorHolder error;
        const GCharPtr sourcePath(g_file_get_path(source));
        const GCharPtr targetPath(g_file_get_path(target));
        const auto overwrite = static_cast<GFileCopyFlags>(kNoFollow | G_FILE_COPY_OVERWRITE);
        const bool link = IsRealSymbolicLink(source);
        if (!sourcePath || !targetPath || !(link || IsRealRegularFile(source)) || IsRealDirectory(target)) {
            // Another special file has no content that a full disk could
            // cut; a location outside the file system, or a folder in the
            // way, is the library's to handle or refuse.
            if (!CopyOrMove(source, target, move, overwrite, error))
                Fail(source, error);
            return;
        }
        if (move) {
            if (g_file_move(source, target, static_cast<GFileCopyFlags>(overwrite | G_FILE_COPY_NO_FALLBACK_FOR_MOVE),
                            nullptr, nullptr, nullptr, error.Out()))
                return;
            if (!error.Is(G_IO_ERROR_NOT_SUPPORTED)) {
                Fail(target, error);
                return;
            }
        }
        if (link) {
            if (!ReplaceWithLink(source, target, move))
                return;
        } else {
            IFileReplacer::Failure failed;
            if (const int failure = m_replacer.ReplaceWithCopy(FileNameToWide(sourcePath.get()),
                                                               FileNameToWide(targetPath.get()), failed);
                failure != 0) {
                // "Stale file handle" would read as a fault of the disk.
                FailWith(failed.path, static_cast<int>(Win32ErrorFromErrno(failure)),
                         failed.nameChanged ? (move ? kNameChangedDuringMove : kNameChangedDuringCopy)
                                            : SystemErrorText(failure));
                return;
            }
            if (move) {
                // What cannot be kept (an owner, a mode on FAT) is no reason to stop.
                const auto everything = static_cast<GFileCopyFlags>(kNoFollow | G_FILE_COPY_ALL_METADATA);
                g_file_copy_attributes(source, target, everything, nullptr, nullptr);
            }
        }
        if (move && !g_file_delete(source, nullptr, error.Out()))
            Fail(source, error);
    }

    // Puts a copy of the link `source` in the place of `target`: made under a
    // hidden name beside it (a moved link keeps what it can of its owner and
    // times), then renamed over it. False, with the failure reported on the
    // target and nothing left beside it, when it could not be done.
    bool ReplaceWithLink(GFile* source, GFile* target, bool move)
    {
        GErrorHolder error;
        const GObjectPtr<GFileInfo> info(g_file_query_info(source, G_FILE_ATTRIBUTE_STANDARD_SYMLINK_TARGET,
                                                           G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
        if (!info) {
            Fail(source, error);
            return false;
        }
        const char* text = g_file_info_get_symlink_target(info.get());
        if (text == nullptr) {
            // No longer a link since it was looked at.
            FailWithErrno(source, ESTALE);
            return false;
        }
        const GObjectPtr<GFile> parent(g_file_get_parent(target));
        const GCharPtr targetPath(g_file_get_path(target));
        const GCharPtr folder(g_file_get_path(parent.get()));
        std::string hidden;
        for (int attempt = 0;; ++attempt) {
            const GCharPtr name(g_strdup_printf(".QVlink-%08X", g_random_int()));
            hidden = std::string(folder.get()) + "/" + name.get();
            if (::symlink(text, hidden.c_str()) == 0)
                break;
            if (errno != EEXIST || attempt == kLinkNameAttempts) {
                FailWithErrno(target, errno);
                return false;
            }
        }
        const GObjectPtr<GFile> made(g_file_new_for_path(hidden.c_str()));
        if (move) {
            // What cannot be kept (an owner, a time) is no reason to stop.
            const auto everything = static_cast<GFileCopyFlags>(kNoFollow | G_FILE_COPY_ALL_METADATA);
            g_file_copy_attributes(source, made.get(), everything, nullptr, nullptr);
        }
        if (::rename(hidden.c_str(), targetPath.get()) != 0) {
            const int failure = errno;
            ::unlink(hidden.c_str());
            FailWithErrno(target, failure);
            return false;
        }
        return true;
    }

    static bool CopyOrMove(GFile* source, GFile* target, bool move, GFileCopyFlags flags, GErrorHolder& error)
    {
        return move ? g_file_move(source, target, flags, nullptr, nullptr, nullptr, error.Out())
                    : g_file_copy(source, target, flags, nullptr, nullptr, nullptr, error.Out());
    }

    // Folders merge: the target folder is made when missing, then every item
    // goes across on its own (each overwrite asked for). A moved folder is
    // removed once it is empty; what was skipped stays in it.
    void TransferFolderContents(GFile* source, GFile* target, bool move)
    {
        GErrorHolder error;
        if (!g_file_make_directory(target, nullptr, error.Out()) && !(error.Is(G_IO_ERROR_EXISTS) && IsRealDirectory(target))) {
            Fail(target, error);
            return;
        }
        GObjectPtr<GFileEnumerator> children(g_file_enumerate_children(source, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                                       G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
        if (!children) {
            Fail(source, error);
            return;
        }
        for (;;) {
            GFile* child = nullptr;
            if (!g_file_enumerator_iterate(children.get(), nullptr, &child, nullptr, error.Out())) {
                Fail(source, error);
                return;
            }
            if (child == nullptr)
                break;
            GObjectPtr<GFile> childTarget = ChildOf(target, child);
            Transfer(child, childTarget.get(), move);
            if (m_cancelled)
                return;
        }
        if (move)
            g_file_delete(source, nullptr, nullptr);
    }

    // Deletes a symbolic link itself, never what it points to.
    void DeleteTree(GFile* file)
    {
        GErrorHolder error;
        if (IsRealDirectory(file)) {
            GObjectPtr<GFileEnumerator> children(g_file_enumerate_children(file, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                                           G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, error.Out()));
            if (!children) {
                Fail(file, error);
                return;
            }
            GFile* child = nullptr;
            while (g_file_enumerator_iterate(children.get(), nullptr, &child, nullptr, error.Out()) && child != nullptr)
                DeleteTree(child);
        }
        if (!g_file_delete(file, nullptr, error.Out()))
            Fail(file, error);
    }

    void Fail(GFile* file, const GErrorHolder& error)
    {
        FailWith(FileParseName(file), static_cast<int>(Win32ErrorFromGError(error.Get())), Utf8ToWide(error.Message()));
    }

    void FailWithErrno(GFile* file, int error)
    {
        FailWith(FileParseName(file), static_cast<int>(Win32ErrorFromErrno(error)), SystemErrorText(error));
    }

    void FailWith(const std::wstring& path, int code, const std::wstring& message)
    {
        m_result = code;
        if ((m_op.fFlags & FOF_NOERRORUI) == 0)
            m_host.ReportError(path, message);
    }

    SHFILEOPSTRUCTW& m_op;
    IFileOperationHost& m_host;
    IFileReplacer& m_replacer;
    bool m_cancelled = false;
    int m_result = 0;
};

} // namespace

int SHFileOperationW(SHFILEOPSTRUCTW& operation, IFileOperationHost& host, IFileReplacer& replacer)
{
    operation.fAnyOperationsAborted = false;
    return FileOperation(operation, host, replacer).Run();
}

} // namespace QV::Platform
