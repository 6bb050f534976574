// The program's side of the FreeImage helper: FreeImage cannot be trusted with
// damaged files (heap corruption, reads past buffers, gigabyte requests, endless
// loops), so the formats it reads are decoded by a helper process of ours,
// started on demand with memory and CPU limits and kept for the next file.
// A helper that crashes, runs over a limit or past the time-out costs that file
// only ("could not be read"); the next file gets a new helper. Called by
// CLoadFreeImage::Read from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "formats/free_image_helper_protocol.h"

namespace QV {

class IImageStream;
class IStreamIn;

struct FreeImageHelperLimits {
    // Address space: FreeImage's bitmap of the largest image the pixel budget
    // allows (512 MiB), a converted copy and the file, beside the libraries.
    uint64_t memoryBytes = uint64_t{2} << 30;
    // CPU time per file: a large real file decodes in a few seconds; the
    // looping readers spin until stopped.
    uint64_t cpuSecondsPerFile = 20;
    // Wall time for one file, from the request to the result: also stops a
    // helper that waits on nothing.
    std::chrono::milliseconds timeOut{std::chrono::seconds(60)};
};

// The helper's file name, installed beside the program.
constexpr const char* kFreeImageHelperName = "quorvandale-freeimage";

// The helper program used from now on (tests choose a build of it), with its
// limits; idle helpers of the one before are ended. An empty path goes back to
// the helper beside the program (or the build folder's, when tests run).
void SetFreeImageHelper(const std::string& path, const FreeImageHelperLimits& limits = {});
std::string GetFreeImageHelperPath();

// Decodes the stream (from its start) as the FreeImage format in a helper, the
// sink receiving what the helper's loader delivers. Returns the loader's
// result; throws QV::helper_failure ("could not be read: ...") when the helper
// could not be started, crashed, went over a limit or the time-out, or
// answered what no helper sends; what the sink throws passes on.
bool ReadThroughFreeImageHelper(int format, IStreamIn& stream, IImageStream& sink);

// The helper program's loop: answers requests on its standard input and
// output until the program closes them. Returns the exit code. A test build
// of the helper passes a function that sees each request before it decodes.
int RunFreeImageHelper(void (*beforeDecode)(const HelperRequest&) = nullptr);

} // namespace QV
