// The files this program has written itself, each as it stood when the
// program's write of it was committed: the file itself (device and inode), its
// size, write time and change time. A file found changed on disk that still
// matches all of them was changed by the program (a turn of the selection, a
// save), not by another program. The write time alone would not do: another
// program can write a file and set its write time back (a copy that keeps
// times, `touch -r`), but the change time moves with every change. The temporary-file commit
// records every write; the image document asks before it raises the question
// about a change. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace QV {

class OwnWrites {
public:
    // How many files are remembered; the oldest record goes first. A question
    // about a file is asked when its folder is next read, long before
    // hundreds of other files have been written.
    static constexpr std::size_t kRemembered = 512;

    // The file at `path` was just written by the program: how it stands now
    // is recorded (a missing file records nothing).
    static void Note(const std::wstring& path);
    // Whether `time`, the write time the file at `path` carries now, is the
    // one the program's last write of it left, and the file on disk is still
    // the one that write left.
    static bool IsOwn(std::wstring_view path, FILETIME time);
};

} // namespace QV
