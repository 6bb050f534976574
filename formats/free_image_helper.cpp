#include "formats/free_image_helper.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/crash_report.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/image_loader.h"
#include "formats/load_free_image.h"
#include "imaging/pixel_budget.h"
#include "platform/child_process.h"
#include "platform/closed_pipes.h"
#include "platform/freeimage.h"
#include "platform/shared_memory.h"

namespace QV {
namespace {

using Platform::ChildIo;
using Platform::ChildProcess;

// Idle helpers kept for the next files: one per thread that decodes at once
// (the viewer, the thumbnail worker, a batch job, a preview).
constexpr std::size_t kMostIdleHelpers = 4;
// Bytes gathered before they go through the socket.
constexpr std::size_t kChannelBufferBytes = 256 * 1024;
// A helper that closed its end is given this long to end before it is killed.
constexpr auto kEndingWait = std::chrono::seconds(5);
// How often a wait for the helper's answer looks whether the read was cancelled.
constexpr auto kCancelLook = std::chrono::milliseconds(50);

// Idle helpers whose area grew beyond this are ended rather than kept, so that
// one large picture does not hold its memory while nothing is decoded.
constexpr uint64_t kLargestIdleArea = uint64_t{256} << 20;

// The memory shared with one helper, as the protocol reaches it.
class SharedArea final : public HelperArea {
public:
    explicit SharedArea(Platform::SharedMemory memory) : m_memory(std::move(memory)) {}
    uint8_t* Reach(uint64_t offset, uint64_t size, bool grow) override
    {
        uint8_t* bytes = m_memory.Reach(offset, size, grow, kLargestHelperArea);
        if (bytes == nullptr)
            throw helper_failure("the shared memory does not hold what the helper named");
        m_reached = std::max(m_reached, offset + size);
        return bytes;
    }
    int Fd() const { return m_memory.Fd(); }
    uint64_t Reached() const { return m_reached; }

private:
    Platform::SharedMemory m_memory;
    uint64_t m_reached = 0;
};

// One helper process and the memory it shares with the program.
struct Helper {
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<SharedArea> area;
};

struct HelperConfig {
    std::mutex mutex;
    std::string path;  // empty: the default
    FreeImageHelperLimits limits;
    std::vector<Helper> idle;
};

HelperConfig& Config()
{
    static HelperConfig config;
    return config;
}

// Beside the program; when the program is a test or a benchmark in the build
// tree, the build folder's helper.
std::string DefaultHelperPath()
{
#ifdef QV_BUILD_FOLDER_HELPER
    return QV::Platform::HelperProgramPath(kFreeImageHelperName, QV_BUILD_FOLDER_HELPER);
#else
    return QV::Platform::HelperProgramPath(kFreeImageHelperName, nullptr);
#endif
}

// The channel to one helper for one request, every transfer bounded by the
// request's deadline. While it waits for the helper's answer it looks at the
// status now and then: a cancel ends the wait (and the helper with it).
class ChildChannel final : public HelperInput, public HelperOutput {
public:
    ChildChannel(ChildProcess& child, ChildProcess::Clock::time_point deadline, IStatus& status)
        : m_child(child), m_deadline(deadline), m_status(status)
    {
        m_out.reserve(kChannelBufferBytes);
        m_in.resize(kChannelBufferBytes);
    }

    void ReadExact(void* data, std::size_t size) override
    {
        auto* bytes = static_cast<uint8_t*>(data);
        while (size > 0) {
            ChildIo io = ChildIo::Done;
            if (m_inAt == m_inEnd && size >= m_in.size()) {
                const std::size_t got = ReadSome(bytes, size, io);
                Check(io);
                bytes += got;
                size -= got;
                continue;
            }
            if (m_inAt == m_inEnd) {
                m_inEnd = ReadSome(m_in.data(), m_in.size(), io);
                m_inAt = 0;
                Check(io);
            }
            const std::size_t take = std::min(size, m_inEnd - m_inAt);
            std::memcpy(bytes, m_in.data() + m_inAt, take);
            m_inAt += take;
            bytes += take;
            size -= take;
        }
    }

    void WriteAll(const void* data, std::size_t size) override
    {
        if (m_out.size() + size > kChannelBufferBytes)
            Flush();
        if (size >= kChannelBufferBytes) {
            Check(m_child.Write(data, size, m_deadline));
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), bytes, bytes + size);
    }

    void Flush() override
    {
        if (m_out.empty())
            return;
        Check(m_child.Write(m_out.data(), m_out.size(), m_deadline));
        m_out.clear();
    }

    bool CarriesDescriptors() const override { return true; }

    void SendDescriptor(int fd) override
    {
        Flush();
        Check(m_child.SendDescriptor(fd, m_deadline));
    }

    ChildIo Failure() const { return m_failure; }
    bool Cancelled() const { return m_cancelled; }

private:
    // Some bytes, waiting in slices of kCancelLook until the deadline.
    std::size_t ReadSome(void* data, std::size_t size, ChildIo& io)
    {
        for (;;) {
            const auto slice = std::min(m_deadline, ChildProcess::Clock::now() + kCancelLook);
            const std::size_t got = m_child.ReadSome(data, size, slice, io);
            if (io != ChildIo::TimedOut || ChildProcess::Clock::now() >= m_deadline)
                return got;
            if (m_status.IsCancelled()) {
                m_cancelled = true;
                throw helper_failure("cancelled");
            }
        }
    }

    void Check(ChildIo io)
    {
        if (io == ChildIo::Done)
            return;
        m_failure = io;
        throw helper_failure(io == ChildIo::TimedOut ? "timed out" : "closed");
    }

    ChildProcess& m_child;
    const ChildProcess::Clock::time_point m_deadline;
    IStatus& m_status;
    bool m_cancelled = false;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t> m_in;
    std::size_t m_inAt = 0;
    std::size_t m_inEnd = 0;
    ChildIo m_failure = ChildIo::Done;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerShadow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerShadow = true;
#else
constexpr bool kSanitizerShadow = false;
#endif
#else
constexpr bool kSanitizerShadow = false;
#endif

// An idle helper that still runs, or a new one; throws helper_failure when
// none can be started.
Helper TakeHelper(FreeImageHelperLimits& limits)
{
    HelperConfig& config = Config();
    std::string path;
    std::vector<Helper> ended;  // ended outside the lock
    {
        const std::lock_guard lock(config.mutex);
        limits = config.limits;
        // One that was ended while it waited (killed, or its own failure
        // after its last answer) is collected and passed over.
        while (!config.idle.empty()) {
            Helper helper = std::move(config.idle.back());
            config.idle.pop_back();
            if (!helper.process->HasEnded())
                return helper;
            ended.push_back(std::move(helper));
        }
        path = config.path.empty() ? DefaultHelperPath() : config.path;
    }
    Helper helper;
    try {
        helper.area = std::make_unique<SharedArea>(Platform::SharedMemory::Create("quorvandale-freeimage"));
    } catch (const std::runtime_error& error) {
        throw helper_failure(std::string("could not be read: ") + error.what());
    }
    std::string error;
    // AddressSanitizer and ThreadSanitizer reserve terabytes of address space
    // for their shadow: a sanitised helper runs without the address-space limit.
    const uint64_t memory = kSanitizerShadow ? 0 : limits.memoryBytes;
    helper.process = ChildProcess::Start(path, {memory, limits.cpuSecondsPerFile}, error, helper.area->Fd());
    if (!helper.process)
        throw helper_failure("could not be read: the decoder could not be started (" + error + ")");
    return helper;
}

void ReturnHelper(Helper helper)
{
    if (helper.area->Reached() > kLargestIdleArea)
        return;
    HelperConfig& config = Config();
    const std::lock_guard lock(config.mutex);
    if (config.idle.size() < kMostIdleHelpers)
        config.idle.push_back(std::move(helper));
}

} // namespace

void SetFreeImageHelper(const std::string& path, const FreeImageHelperLimits& limits)
{
    std::vector<Helper> ended;
    HelperConfig& config = Config();
    const std::lock_guard lock(config.mutex);
    config.path = path;
    config.limits = limits;
    ended.swap(config.idle);
}

std::string GetFreeImageHelperPath()
{
    HelperConfig& config = Config();
    const std::lock_guard lock(config.mutex);
    return config.path.empty() ? DefaultHelperPath() : config.path;
}

bool ReadThroughFreeImageHelper(int format, IStreamIn& stream, IImageStream& sink, IStatus& status)
{
    for (int attempt = 1;; ++attempt) {
        FreeImageHelperLimits limits;
        Helper helper = TakeHelper(limits);
        ChildChannel channel(*helper.process, ChildProcess::Clock::now() + limits.timeOut, status);
        bool accepted = false;
        bool result = false;
        try {
            WriteHelperRequest(channel, *helper.area, format, sink, stream);
            ReadHelperAcceptance(channel);
            accepted = true;
            result = ReplayHelperAnswer(channel, channel, *helper.area, sink, stream);
        } catch (const helper_failure& failure) {
            // A cancelled read ends the helper in the middle of its work.
            if (channel.Cancelled()) {
                ReportCancelled(status);
                return false;
            }
            // A helper that ended before it took the request never saw the
            // file: it ended while idle, after the check. The file goes to a
            // new helper, once; only a helper that ends on the file fails it.
            if (!accepted && attempt == 1 && channel.Failure() == ChildIo::Closed)
                continue;
            if (failure.Reported()) {
                // The helper caught what stopped its loader and can serve on.
                ReturnHelper(std::move(helper));
                throw helper_failure(std::string("could not be read: ") + failure.what(), true);
            }
            std::string why;
            if (channel.Failure() == ChildIo::TimedOut)
                why = "the decoder took longer than " + std::to_string(limits.timeOut.count()) + " ms and was " +
                      helper.process->KillAndDescribe();
            else if (channel.Failure() == ChildIo::Closed)
                why = "the decoder " + helper.process->WaitAndDescribe(ChildProcess::Clock::now() + kEndingWait);
            else
                why = std::string(failure.what()) + "; the decoder was " + helper.process->KillAndDescribe();
            throw helper_failure("could not be read: " + why);
        }
        // Anything else (the sink refusing a page over its budget, a stream
        // that throws) leaves the helper in the middle of its answer: it goes
        // with the exception, killed by its owner.
        ReturnHelper(std::move(helper));
        return result;
    }
}

namespace {

// The helper's end: its standard input and output, blocking; a program that
// has gone ends the helper.
class StandardChannel final : public HelperInput, public HelperOutput {
public:
    StandardChannel() { m_out.reserve(kChannelBufferBytes); }

    void ReadExact(void* data, std::size_t size) override
    {
        if (!Platform::ReadExactly(STDIN_FILENO, data, size))
            throw helper_failure("the program closed the channel");
    }

    int ReceiveDescriptor() override
    {
        const int fd = Platform::ReceiveDescriptor(STDIN_FILENO);
        if (fd < 0)
            throw helper_failure("the program sent no descriptor");
        return fd;
    }

    void WriteAll(const void* data, std::size_t size) override
    {
        if (m_out.size() + size > kChannelBufferBytes)
            Flush();
        if (size >= kChannelBufferBytes) {
            Send(data, size);
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), bytes, bytes + size);
    }

    void Flush() override
    {
        Send(m_out.data(), m_out.size());
        m_out.clear();
    }

private:
    static void Send(const void* data, std::size_t size)
    {
        if (!Platform::WriteExactly(STDOUT_FILENO, data, size))
            throw helper_failure("the program closed the channel");
    }

    std::vector<uint8_t> m_out;
};

// The CPU limit counts the helper's whole life: each file gets the limit the
// helper started with, counted from what it has used so far.
void AllowCpuForOneFile(rlim_t perFile)
{
    if (perFile == RLIM_INFINITY)
        return;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = std::min(used + perFile, limit.rlim_max);
    setrlimit(RLIMIT_CPU, &limit);
}

// Every file's bitmaps come from the heap and stay there for the next file,
// already mapped: a fresh mapping per bitmap costs a page fault per 4 KB,
// about as much as the decoding of a plain format. A heap whose free top
// grows past kLargestIdleArea is given back, as the program ends a helper
// whose shared memory grew so far.
void KeepHeapBetweenFiles()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kLargestIdleArea));
}

} // namespace

int RunFreeImageHelper(void (*beforeDecode)(const HelperRequest&))
{
    // A file that crashes the decoder is that file's error, which the program
    // reports; a dump would offer the user a bug report at the next start for
    // a fault that was already handled.
    CrashReport::RestoreFilter();
    // A program that has gone is a failed write, not a signal.
    Platform::FailWritesToClosedPipes();
    KeepHeapBetweenFiles();
    rlimit start{};
    getrlimit(RLIMIT_CPU, &start);
    std::unique_ptr<SharedArea> area;
    try {
        area = std::make_unique<SharedArea>(Platform::SharedMemory::Adopt(ChildProcess::kSharedFd));
    } catch (const std::runtime_error&) {
        return 2;  // not started by the program
    }
    FreeImage_Initialise(FALSE);
    StandardChannel channel;
    int code = 0;
    for (;;) {
        HelperRequest request;
        try {
            if (!ReadHelperRequest(channel, *area, request))
                break;
        } catch (const helper_failure&) {
            code = 1;
            break;
        }
        AllowCpuForOneFile(start.rlim_cur);
        HelperAnswerSink sink(request, channel, channel, *area);
        try {
            SendHelperAcceptance(channel);
        } catch (const helper_failure&) {
            code = 1;
            break;
        }
        try {
            if (!request.fileError.empty())
                throw invalid_file(request.fileError);
            if (beforeDecode != nullptr)
                beforeDecode(request);
            ScopeObj<CLoadFreeImage> loader(request.format, CLoadFreeImage::InProcess);
            HelperFileStream stream(request.file, request.fileSize);
            const bool result = loader.Read(std::wstring(), stream, sink, g_NullStatus);
            sink.SendResult(result);
        } catch (const helper_failure& failure) {
            // The shared memory could not grow, or the channel broke: the
            // program hears of the first; on the second the helper ends.
            try {
                sink.SendError(failure.what());
            } catch (const helper_failure&) {
                code = 1;
                break;
            }
        } catch (const image_too_large& refused) {
            sink.SendTooLarge(refused.detail());
        } catch (const invalid_file& error) {
            sink.SendError(error.detail().empty() ? error.what() : error.detail());
        } catch (const std::bad_alloc&) {
            sink.SendError("out of memory");
        } catch (const std::exception& error) {
            sink.SendError(error.what());
        }
    }
    FreeImage_DeInitialise();
    return code;
}

} // namespace QV
