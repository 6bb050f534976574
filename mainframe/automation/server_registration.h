// The registration switches of the program. "RegServer" makes the desktop
// know the program, per user under $XDG_DATA_HOME: the session bus's service
// file that starts it with "-Embedding" for a client's call, its desktop
// entry for the image types it reads, its document types (".QV", ".QVS") and
// camera media (x-content/image-dcf, the desktop's AutoPlay), and the MIME
// package that defines its document type; then the desktop's caches are
// rebuilt. Whatever an earlier registration left is removed first.
// "UnregServer" removes the same files. Each answers the exit code: 0 when
// everything was written (or removed), else 1.
#pragma once

#include <string>
#include <vector>

int RegisterServer();
int UnregisterServer();

// The content types the desktop entry lists: the image types of the formats
// the program reads, its document type and camera media.
std::vector<std::string> RegisteredMimeTypes();
