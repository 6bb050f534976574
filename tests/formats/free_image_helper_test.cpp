#include "formats/free_image_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/crash_report.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/referenced.h"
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

// A crash in the helper is the file's error, already reported: it leaves no
// dump for the next start to offer as the program's own crash.
TEST_F(FreeImageHelperTest, ACrashInTheHelperLeavesNoDump)
{
    QV::Test::TempFolder temp;
    const QV::Test::TempPathOverride tempPath(temp.path);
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
    QV::SetFreeImageHelper(QV_FAULTY_HELPER);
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

} // namespace
