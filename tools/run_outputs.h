// What a batch run writes, kept apart from what it reads: the folders it
// writes into (which its walk never enters, however they are reached), the
// files it has written (by identity, so that no output of the run replaces
// another under a second spelling or through a link), and new outputs that
// never replace a file: a name already held gives the next free numbered name.
// Every batch tool's wizard keeps one for its run; the gallery writer too.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win_types.h"

class CLoadAny;

namespace QV {

class CFileTemp;
class IStatus;

class RunOutputs {
public:
    // A folder the run writes into. Several may be named (the gallery test
    // keeps the folder of all its galleries out of every walk).
    void AddOutputFolder(const std::wstring& folder);
    // Whether `folder` is one of them, reached by whatever path. Compared when
    // asked: an output folder may be made while the run goes on.
    bool IsOutputFolder(const std::wstring& folder) const;
    // Whether `path` is one of them or lies below one.
    bool IsInOutputFolder(const std::wstring& path) const;

    // The file now at `path` was written by the run.
    void AddWritten(const std::wstring& path);
    // Whether the file now at `path` is one the run wrote.
    bool Wrote(const std::wstring& path) const;

    // Opens `output` for a new file at `path`, or, when something holds that
    // name (now, or by the time of the commit), at the first free of
    // NumberedPath(path, 2), (path, 3), ...: nothing is ever replaced. False
    // when no temporary file can be made or no name is free.
    static bool OpenNew(CFileTemp& output, const std::wstring& path);
    // The same over the caller's names: nameAt(0), nameAt(1), ...
    static bool OpenNew(CFileTemp& output, const std::function<std::wstring(int attempt)>& nameAt);
    // "<folder>/<title> (<number>)<extension>"; the path itself below 2.
    static std::wstring NumberedPath(const std::wstring& path, int number);
    // Commits the output and records it as written. False when the commit
    // fails (the status has the reason).
    bool Commit(CFileTemp& output, IStatus& status);

private:
    std::vector<std::wstring> m_folders;
    // Device, inode, size and time of each file written.
    std::set<std::tuple<ULONGLONG, ULONGLONG, ULONGLONG, ULONGLONG>> m_written;
};

// The system's text of why `output` failed: its first write that the system
// refused (a full disk, say), else its commit's failure; empty when it gave
// none (a check or a let-go that refused has said why itself).
std::wstring OutputFailure(const CFileTemp& output);
// `text` followed by OutputFailure(output): "text: reason", or "text.
// reason" after a whole sentence; `text` alone when the output gave no reason.
std::wstring WithOutputFailure(const std::wstring& text, const CFileTemp& output);

// Whether the file at `path` reads as a picture through the format of
// `formatKey`: what a new file must do before it replaces one the user had.
bool ReadsAsPicture(CLoadAny& loader, const std::wstring& formatKey, const std::wstring& path);

// Whether the path can be an output folder: empty when it can, else what the
// user is told (no folder given, or one that is not a full path and would
// depend on the program's current folder).
std::wstring OutputFolderProblem(const std::wstring& folder);

} // namespace QV
