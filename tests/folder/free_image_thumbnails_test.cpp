// The thumbnail worker over a folder of files that FreeImage decodes in its
// helper, some of them crashing the helper or running it out of memory: the
// pass ends and every good file has its thumbnail.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include "folder/decode_thumbs_thread.h"
#include "folder/folder_workers_fixture.h"
#include "formats/free_image_helper.h"
#include "formats/load_free_image.h"
#include "platform/freeimage.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::FolderWorkersTest;
using QV::Test::WaitUntil;

class DecodeThumbsThreadFreeImageTest : public FolderWorkersTest {
protected:
    DecodeThumbsThreadFreeImageTest()
    {
        FreeImage_Initialise(FALSE);
        auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
        registry->Register(std::make_unique<CLoadFreeImageFactory>(FIF_TARGA));
        state.reset();
        state = std::make_unique<FolderWorkers>(coupling, std::move(registry), temp.Wide("cache2.DB3"));
        coupling.state = state.get();
        FreeImageHelperLimits limits;
        limits.memoryBytes = uint64_t{512} << 20;
        // The time limits are not what these tests show: ample, so that a
        // good file is never cut short on a loaded machine or a sanitised build.
        limits.cpuSecondsPerFile = 600;
        limits.timeOut = std::chrono::minutes(2);
        SetFreeImageHelper(QV_FAULTY_HELPER, limits);
    }
    ~DecodeThumbsThreadFreeImageTest() override
    {
        SetFreeImageHelper("");
        FreeImage_DeInitialise();
    }

    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

QV_SUITE_STARTS_THREADS(DecodeThumbsThreadFreeImageTest);

TEST_F(DecodeThumbsThreadFreeImageTest, APassOverFilesThatCrashTheHelperEnds)
{
    Platform::FreeImageBitmap bitmap(FreeImage_Allocate(40, 30, 24));
    FIMEMORY* memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_TARGA, bitmap.get(), memory, 0));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    const std::string good(reinterpret_cast<const char*>(data), size);
    FreeImage_CloseMemory(memory);

    const std::filesystem::path folder = temp.path / "photos";
    const std::map<std::string, bool> files = {
        {"a.tga", true}, {"b.tga", false}, {"c.tga", true}, {"d.tga", false}, {"e.tga", true}, {"f.tga", false},
    };
    const std::string faults[] = {"QV-FAULT-ABORT", "QV-FAULT-ALLOCATE", "QV-FAULT-ABORT"};
    int fault = 0;
    for (const auto& [name, isGood] : files)
        Write(folder / name, isGood ? good : faults[fault++] + std::string(2048, '\0'));
    StartIn("photos");
    const RefPtr<Folder> opened = Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*opened) == 6 && !Document().thumbnailing; }, 120));
    for (const RefPtr<FolderItem>& item : opened->CopyItems()) {
        const std::string name = Platform::WideToUtf8(item->GetFileName());
        SCOPED_TRACE(name);
        EXPECT_EQ(!item->m_image->Pages.empty(), files.at(name));
    }
}

} // namespace
