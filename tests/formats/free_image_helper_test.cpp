#include "formats/free_image_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/crash_report.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "base/referenced.h"
#include "base/scoped_env.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/freeimage_fixture.h"
#include "formats/load_free_image.h"
#include "formats/recording_sink.h"
#include "base/search_criteria.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/image_stream_thumbnail.h"
#include "imaging/pixel_budget.h"
#include "support/test_labels.h"

namespace {

using QV::Test::Bytes;
using QV::Test::RecordingSink;

// The helper's limits while a fault runs: each case reaches the one limit it
// shows and has ample room in the others, also on a loaded machine.
QV::FreeImageHelperLimits FaultLimits(uint64_t memoryBytes, uint64_t cpuSeconds, std::chrono::milliseconds timeOut)
{
    QV::FreeImageHelperLimits limits;
    limits.memoryBytes = memoryBytes;
    limits.cpuSecondsPerFile = cpuSeconds;
    limits.timeOut = timeOut;
    return limits;
}

constexpr uint64_t kAmpleMemory = uint64_t{2} << 30;
constexpr uint64_t kAmpleCpu = 600;
constexpr std::chrono::milliseconds kAmpleTime = std::chrono::minutes(2);

bool ReadTga(const Bytes& file, RecordingSink& sink)
{
    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA);
    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob stream(blob);
    return loader.Read(L"", stream, sink, QV::g_NullStatus);
}

Bytes Marked(const char* mark)
{
    Bytes file(mark, mark + std::strlen(mark));
    file.resize(4096, 0);
    return file;
}

class FreeImageHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        FreeImage_Initialise(FALSE);
        QV::Test::FreeImageFixture fixture;
        fixture.format = FIF_TARGA;
        fixture.bitsPerPixel = 24;
        good = QV::Test::BuildWithFreeImage(fixture);
    }
    void TearDown() override
    {
        QV::SetFreeImageHelper("");
        FreeImage_DeInitialise();
    }

    // The good file reads through a new helper of the same build.
    void ExpectTheNextFileReads()
    {
        QV::SetFreeImageHelper(QV_FAULTY_HELPER);
        RecordingSink sink;
        EXPECT_TRUE(ReadTga(good, sink));
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].Width(), 16);
        EXPECT_EQ(sink.loaderName, L"TARGA");
    }

    Bytes good;
};

// A helper that crashes, spins past its CPU limit, waits past the time-out or
// runs out of memory costs that file only: a clear error, then the next file
// reads in a new helper.
TEST_F(FreeImageHelperTest, AFaultInTheHelperIsAnErrorForThatFileOnly)
{
    const struct {
        const char* mark;
        QV::FreeImageHelperLimits limits;
        const char* reason;
    } cases[] = {
        {"QV-FAULT-ABORT", FaultLimits(kAmpleMemory, kAmpleCpu, kAmpleTime),
         "could not be read: the decoder killed by signal 6"},
        {"QV-FAULT-SPIN", FaultLimits(kAmpleMemory, 1, kAmpleTime),
         "could not be read: the decoder killed by signal 24"},  // SIGXCPU
        {"QV-FAULT-WAIT", FaultLimits(kAmpleMemory, kAmpleCpu, std::chrono::milliseconds(1500)),
         "could not be read: the decoder took longer than 1500 ms and was killed by signal 9"},
        {"QV-FAULT-ALLOCATE", FaultLimits(uint64_t{512} << 20, kAmpleCpu, kAmpleTime),
         "could not be read: out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        QV::SetFreeImageHelper(QV_FAULTY_HELPER, c.limits);
        RecordingSink sink;
        try {
            ReadTga(Marked(c.mark), sink);
            ADD_FAILURE() << "read";
        } catch (const QV::helper_failure& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind(c.reason, 0), 0u) << failure.what();
        }
        EXPECT_TRUE(sink.pages.empty());
        ExpectTheNextFileReads();
    }
}

// A newer request cancels a slow decode: the wait for the helper's answer
// looks at the status, and a cancel ends the helper in the middle of its
// work; the next file reads in a new one.
TEST_F(FreeImageHelperTest, ACancelEndsTheHelpersWork)
{
    QV::SetFreeImageHelper(QV_FAULTY_HELPER, FaultLimits(kAmpleMemory, kAmpleCpu, kAmpleTime));
    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA);
    const QV::Blob blob = QV::Test::ToBlob(Marked("QV-FAULT-WAIT"));
    QV::StreamConstBlob stream(blob);
    RecordingSink sink;
    QV::Test::RecordingStatus status;
    status.cancelAfterPolls = 2;
    EXPECT_FALSE(loader.Read(L"", stream, sink, status));
    EXPECT_EQ(status.Of(L"SetItemError"), std::vector<std::wstring>{L"Canceled!"});
    EXPECT_TRUE(sink.pages.empty());
    ExpectTheNextFileReads();
}

// A crash in the helper is the file's error, already reported: it leaves no
// dump for the next start to offer as the program's own crash.
TEST_F(FreeImageHelperTest, ACrashInTheHelperLeavesNoDump)
{
    QV::Test::TempFolder temp;
    const QV::Test::TempPathOverride tempPath(temp.path);
    // Dumps of other programs of this user are no business of this test.
    const QV::Test::ScopedEnv cacheHome("XDG_CACHE_HOME", temp.Native("cache"));
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
    RecordingSink sink;
    EXPECT_THROW(ReadTga(Marked("QV-FAULT-ABORT"), sink), QV::helper_failure);
    ExpectTheNextFileReads();
    EXPECT_TRUE(CrashReport::FindPendingDumps().empty());
}

// A helper that cannot be started is an error naming the program, never a
// silent false.
TEST_F(FreeImageHelperTest, AHelperThatCannotStartIsAnError)
{
    QV::SetFreeImageHelper("/nonexistent/quorvandale-freeimage");
    RecordingSink sink;
    try {
        ReadTga(good, sink);
        ADD_FAILURE() << "read";
    } catch (const QV::helper_failure& failure) {
        EXPECT_STREQ(failure.what(), "could not be read: the decoder could not be started "
                                     "(/nonexistent/quorvandale-freeimage: No such file or directory)");
    }
}

QV_TEST_STARTS_THREADS(FreeImageHelperTest, ThreadsDecodeAtOnceAmongCrashingFiles);

// Several threads decode at once, each in a helper of its own, crashing files
// among good ones: every good file reads.
TEST_F(FreeImageHelperTest, ThreadsDecodeAtOnceAmongCrashingFiles)
{
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
    const Bytes crash = Marked("QV-FAULT-ABORT");
    std::vector<int> read(3, 0);
    std::vector<int> failed(3, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                RecordingSink sink;
                try {
                    if (ReadTga(i % 2 == 0 ? good : crash, sink) && sink.pages.size() == 1)
                        ++read[t];
                } catch (const QV::helper_failure&) {
                    ++failed[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(read[t], 3) << "thread " << t;
        EXPECT_EQ(failed[t], 3) << "thread " << t;
    }
}

// The program's sink decides on the pixel budget: a page over it ends the
// read with the size named, and the helper that was sending it is not reused.
TEST_F(FreeImageHelperTest, ThePixelBudgetHoldsForWhatTheHelperSends)
{
    // Only the budget is shown here: the helper has ample time for the large
    // picture, which a sanitised build on a loaded machine decodes slowly.
    QV::SetFreeImageHelper(QV_FAULTY_HELPER, FaultLimits(kAmpleMemory, kAmpleCpu, kAmpleTime));
    // 67.24 MP: just over the thumbnail budget, within the viewer's.
    QV::Platform::FreeImageBitmap bitmap(FreeImage_Allocate(8200, 8200, 8));
    ASSERT_TRUE(bitmap);
    const Bytes large = QV::Test::SaveWithFreeImage(FIF_TARGA, bitmap.get(), TARGA_SAVE_RLE);
    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA);
    const QV::Blob blob = QV::Test::ToBlob(large);
    {
        QV::Image thumbnail;
        QV::SearchCriteria criteria;
        QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, criteria, 160, 120);
        QV::StreamConstBlob stream(blob);
        try {
            loader.Read(L"", stream, sink, QV::g_NullStatus);
            ADD_FAILURE() << "read";
        } catch (const QV::image_too_large& error) {
            EXPECT_STREQ(error.what(), "8200x8200 pixels: too large to open");
        }
    }
    QV::Image image;
    {
        QV::ImageStream<QV::IImageStream, 0> sink(image);
        QV::StreamConstBlob stream(blob);
        EXPECT_TRUE(loader.Read(L"", stream, sink, QV::g_NullStatus));
    }
    ASSERT_EQ(image.Pages.size(), 1u);
    EXPECT_EQ(image.Pages[0].GetWidth(), 8200);
    ExpectTheNextFileReads();
}

// A file on disk goes to the helper by descriptor and reads as the same bytes
// from memory do; an empty file is no picture, and the helper serves on.
TEST_F(FreeImageHelperTest, AFileReadsThroughTheHelperAsFromMemory)
{
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "good.tga", std::string(good.begin(), good.end()));
    QV::Test::WriteText(folder.path / "empty.tga", "");
    RecordingSink fromMemory;
    ASSERT_TRUE(ReadTga(good, fromMemory));
    ASSERT_EQ(fromMemory.pages.size(), 1u);

    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA);
    for (const char* name : {"good.tga", "empty.tga", "good.tga"}) {
        SCOPED_TRACE(name);
        QV::CFile file;
        ASSERT_TRUE(file.OpenRead(folder.Wide(name)));
        RecordingSink sink;
        const bool read = loader.Read(L"", file, sink, QV::g_NullStatus);
        if (std::string(name) == "empty.tga") {
            EXPECT_FALSE(read);
            EXPECT_TRUE(sink.pages.empty());
            continue;
        }
        ASSERT_TRUE(read);
        ASSERT_EQ(sink.pages.size(), 1u);
        EXPECT_EQ(sink.pages[0].rows, fromMemory.pages[0].rows);
        EXPECT_EQ(sink.calls, fromMemory.calls);
    }
}

namespace {

void PutLE(Bytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A Dr. Halo CUT header declaring the size, and a few bytes of run-length data.
Bytes CutDeclaring(int width, int height)
{
    Bytes file;
    PutLE(file, static_cast<uint64_t>(width), 2);
    PutLE(file, static_cast<uint64_t>(height), 2);
    PutLE(file, 0, 2);
    file.insert(file.end(), {2, 0, 0x81, 7, 0});
    return file;
}

// An OpenEXR header of three half-float channels, uncompressed, declaring the
// size; the line offsets and the pixels are missing.
Bytes ExrDeclaring(int width, int height)
{
    Bytes file = {0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0};
    const auto attribute = [&file](const std::string& name, const std::string& type, const Bytes& value) {
        file.insert(file.end(), name.begin(), name.end());
        file.push_back(0);
        file.insert(file.end(), type.begin(), type.end());
        file.push_back(0);
        PutLE(file, value.size(), 4);
        file.insert(file.end(), value.begin(), value.end());
    };
    Bytes channels;
    for (const char name : {'B', 'G', 'R'}) {
        channels.insert(channels.end(), {static_cast<uint8_t>(name), 0});
        PutLE(channels, 1, 4);  // half
        PutLE(channels, 0, 4);  // linear, reserved
        PutLE(channels, 1, 4);
        PutLE(channels, 1, 4);
    }
    channels.push_back(0);
    Bytes window;
    for (const int value : {0, 0, width - 1, height - 1})
        PutLE(window, static_cast<uint32_t>(value), 4);
    Bytes one;
    PutLE(one, 0x3F800000, 4);  // 1.0f
    attribute("channels", "chlist", channels);
    attribute("compression", "compression", {0});
    attribute("dataWindow", "box2i", window);
    attribute("displayWindow", "box2i", window);
    attribute("lineOrder", "lineOrder", {0});
    attribute("pixelAspectRatio", "float", one);
    attribute("screenWindowCenter", "v2f", Bytes(8, 0));
    attribute("screenWindowWidth", "float", one);
    file.push_back(0);
    PutLE(file, file.size() + 16, 8);  // the first line offset, then nothing
    return file;
}

bool ReadAs(FREE_IMAGE_FORMAT format, const Bytes& file, RecordingSink& sink)
{
    QV::ScopeObj<CLoadFreeImage> loader(format);
    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob stream(blob);
    return loader.Read(L"", stream, sink, QV::g_NullStatus);
}

} // namespace

// A few bytes may declare a picture whose decoding would take gigabytes and
// half a minute: a size over the pixel budget is refused from the header,
// before the helper makes its bitmap; and the helper's limits stop a file that
// asks for more than a picture within the budget needs (floating point). Both
// end as that file's error; the next file reads.
TEST_F(FreeImageHelperTest, AFileTheBudgetRefusesCostsNoMoreThanTheBudget)
{
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
    const struct {
        const char* name;
        FREE_IMAGE_FORMAT format;
        Bytes file;
        const char* error;  // the budget's text; null: any failure
    } cases[] = {
        {"CUT of 40000 x 40000", FIF_CUT, CutDeclaring(40000, 40000), "40000x40000 pixels: too large to open"},
        {"EXR of 200000 x 1000", FIF_EXR, ExrDeclaring(200000, 1000), "200000x1000 pixels: too large to open"},
        {"EXR of 100000 x 1000 in floating point", FIF_EXR, ExrDeclaring(100000, 1000), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        try {
            ReadAs(c.format, c.file, sink);
            ADD_FAILURE() << "read";
        } catch (const QV::image_too_large& error) {
            EXPECT_EQ(error.detail(), c.error != nullptr ? c.error : "") << error.detail();
        } catch (const QV::invalid_file& error) {
            EXPECT_EQ(c.error, nullptr) << error.detail();
        }
        EXPECT_TRUE(sink.pages.empty());
        ExpectTheNextFileReads();
    }
}

namespace {

// This process's children running the program at `path`: the helpers it
// started, idle or busy.
std::vector<pid_t> HelpersOf(const std::string& path)
{
    std::vector<pid_t> found;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (error || exe != std::filesystem::path(path))
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0 && line.substr(line.find_first_not_of(" \t", 5)) == self)
                found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// Waits until the child has ended, leaving it for its owner to collect.
void WaitForTheEndOf(pid_t pid)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

} // namespace

// A helper that was ended while it waited for the next file (killed by the
// user or the system) costs that next file nothing: whether the program sees
// it gone before it sends the request or only when the request finds no one,
// the file is read in a new helper.
TEST_F(FreeImageHelperTest, AHelperEndedWhileIdleCostsTheNextFileNothing)
{
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
    for (const bool waitForTheEnd : {true, false}) {
        SCOPED_TRACE(waitForTheEnd ? "ended before the file came" : "ending as the file comes");
        for (int round = 0; round < 3; ++round) {
            RecordingSink first;
            ASSERT_TRUE(ReadTga(good, first));
            const std::vector<pid_t> idle = HelpersOf(QV_FAULTY_HELPER);
            ASSERT_FALSE(idle.empty());
            for (const pid_t pid : idle)
                kill(pid, SIGKILL);
            if (waitForTheEnd)
                for (const pid_t pid : idle)
                    WaitForTheEndOf(pid);
            RecordingSink next;
            try {
                EXPECT_TRUE(ReadTga(good, next));
            } catch (const QV::helper_failure& failure) {
                ADD_FAILURE() << failure.what();
            }
            EXPECT_EQ(next.pages.size(), 1u);
        }
    }
}

} // namespace
