// The FreeImage helper: decodes the files the program hands it with FreeImage,
// in a process of its own, so that a damaged file can only end this process.
// Started by the program (QV::ReadThroughFreeImageHelper), never by a user.
// Built a second time for tests with QV_HELPER_TEST_FAULTS: a file that begins
// with one of the marks below then crashes, spins, waits or allocates without
// end, as the worst files make FreeImage do.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "formats/free_image_helper.h"

#ifdef QV_HELPER_TEST_FAULTS
namespace {

bool Marked(const QV::HelperRequest& request, const char* mark)
{
    const std::size_t length = std::strlen(mark);
    return request.fileSize >= length && std::memcmp(request.file, mark, length) == 0;
}

void ActOnFaultMarks(const QV::HelperRequest& request)
{
    if (Marked(request, "QV-FAULT-ABORT"))
        std::abort();
    if (Marked(request, "QV-FAULT-SPIN")) {
        // Busy work the optimiser must keep: the CPU limit has to end it.
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
    if (Marked(request, "QV-FAULT-WAIT")) {
        for (;;)
            pause();
    }
    if (Marked(request, "QV-FAULT-ALLOCATE")) {
        // Stopped at 1 GiB where no limit applies (a sanitised build has none),
        // so that a test cannot take the machine's memory. The blocks are
        // not filled: the address-space limit refuses the allocation itself,
        // and where there is none, faulting in a gigabyte only makes other
        // decodes on the machine wait.
        std::vector<char*> blocks;
        for (int n = 0; n < 16; ++n) {
            char* block = new char[64 << 20];
            block[0] = 1;
            blocks.push_back(block);
        }
        throw std::bad_alloc();
    }
}

} // namespace
#endif

int main()
{
#ifdef QV_HELPER_TEST_FAULTS
    return QV::RunFreeImageHelper(ActOnFaultMarks);
#else
    return QV::RunFreeImageHelper();
#endif
}
