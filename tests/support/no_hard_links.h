// Makes this test program's file calls answer as a FAT or exFAT file system
// mounted through FUSE does, while a NoHardLinks scope lives: a rename that
// must not replace (renameat2 with RENAME_NOREPLACE) fails with EINVAL, a hard
// link (link, linkat) with EPERM; a plain rename still works. As fusefat does,
// a cut to the size a file already has (ftruncate) fails with EPERM,
// reserving room (fallocate) with EOPNOTSUPP, and on request a write that
// finds the disk full with EPERM, telling file sizes in whole clusters. The calls
// themselves are taken over in no_hard_links.cpp, so that the program's own
// code meets these answers where it makes the calls. Link the test program
// with qv_test_no_hard_links.
#pragma once

namespace QV::Test {

class NoHardLinks {
public:
    NoHardLinks();
    ~NoHardLinks();
    NoHardLinks(const NoHardLinks&) = delete;
    NoHardLinks& operator=(const NoHardLinks&) = delete;

    // From now on this process is killed (SIGKILL) right after the write
    // that brings what it wrote to regular files of the file system that
    // holds `folder` to `bytes` or more: a run ended in the middle of
    // writing, for a forked child. Needs no scope.
    static void EndProcessAfterWriting(const char* folder, long long bytes);

    // How many calls were refused since the scope began: a test shows that
    // the path it meant was taken.
    static int Refused();

    // From now on the file system that holds `folder` lets its regular files
    // grow by `bytes` more bytes, then a write that would grow one fails with
    // `error` (a disk filled meanwhile, or one whose free room was told
    // wrong); a write across the limit writes up to it. Writes within a
    // file's size still go through.
    void FailWritesAfter(const char* folder, long long bytes, int error);
    // As FailWritesAfter, but every byte written counts, and once `bytes`
    // are written every write fails, within a file's size too (a medium
    // that went bad).
    void FailEveryWriteAfter(const char* folder, long long bytes, int error);
    // As fusefat does, a write that finds the disk full fails with EPERM
    // rather than ENOSPC.
    void AnswerFullDiskWithEperm();
    // From now on the process ends at once (status 0, nothing flushed) at a
    // plain rename onto a path whose last part is `name`, before it is done:
    // a run killed in a commit right after a placeholder took the name. For a
    // forked child.
    void EndRunAtRenameOnto(const char* name);
    // From now on locks of files and folders (flock) are refused with ENOLCK,
    // as on a network file system whose lock service cannot be reached.
    void KeepNoLocks();
    // As fusefat does once a write has taken new clusters, the size of a
    // regular file on the file system of `folder` is told in whole clusters
    // of `bytes` (fstat), beyond the bytes it holds.
    void TellSizesInClustersOf(const char* folder, long long bytes);
};

} // namespace QV::Test
