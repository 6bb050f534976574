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
class IStatus;
class IStreamIn;

struct FreeImageHelperLimits {
    // Address space: the file and FreeImage's bitmap of an image within the
    // pixel budget, with its rows for the program, beside the libraries. A
    // declared size over the budget is refused from the header before any
    // bitmap is made; a file whose decoding asks for more than a picture of
    // the budget needs (a crafted one, floating point) is stopped here.
    uint64_t memoryBytes = uint64_t{1} << 30;
    // CPU time per file: a large real file decodes in a few seconds; the
    // looping readers spin until stopped.
    uint64_t cpuSecondsPerFile = 10;
    // Wall time for one file, from the request to the result: stops a helper
    // that waits on nothing, with room beyond the CPU limit for a loaded machine.
    std::chrono::milliseconds timeOut{std::chrono::seconds(20)};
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
// answered what no helper sends; what the sink throws passes on. A cancel the
// status gives while the helper works ends the helper: false, with the cancel
// reported.
bool ReadThroughFreeImageHelper(int format, IStreamIn& stream, IImageStream& sink, IStatus& status);

// The helper program's loop: answers requests on its standard input and
// output until the program closes them. Returns the exit code. A test build
// of the helper passes a function that sees each request before it decodes.
int RunFreeImageHelper(void (*beforeDecode)(const HelperRequest&) = nullptr);

} // namespace QV
