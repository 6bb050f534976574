#include "ui/dialogs/association_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "formats/fake_loader.h"
#include "platform/file_association.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

constexpr const char* kOtherViewer = "other-viewer.desktop";

// The built-in formats' rows, and a format whose extension the desktop gives
// no type of its own.
class AssociationListInMemory : public ::testing::Test, protected QV::Test::FakeBuiltInFormats {
protected:
    AssociationListInMemory()
    {
        for (QV::Test::FakeFormat* format : {&jpeg, &bmp, &png, &tiff, &psd, &wpg, &metaFile, &compoundDoc, &untyped})
            registry.Register(std::make_unique<QV::Test::FakeLoaderFactory>(*format));
    }

    static std::vector<std::wstring> Extensions(const std::vector<AssociationRow>& rows)
    {
        std::vector<std::wstring> extensions;
        for (const AssociationRow& row : rows)
            extensions.push_back(row.extension);
        return extensions;
    }

    QV::Test::FakeFormat untyped = [] {
        QV::Test::FakeFormat format;
        format.key = L"Untyped";
        format.title = L"Untyped picture";
        format.extensions = L"QVX";
        return format;
    }();
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

// The desktop's defaults in folders of the test's own. GLib settles its user
// folders once per process: each test runs in a process of its own (ctest
// starts one per test), and a test whose process already settled other
// folders is skipped rather than let write into the user's own.
class AssociationListTest : public AssociationListInMemory {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(data + "/applications");
        std::filesystem::create_directories(config);
        if (Platform::UserMimeAppsListPath() != Platform::FileNameToWide(config + "/mimeapps.list"))
            GTEST_SKIP() << "GLib keeps other user folders in this process; run the test on its own";
        defaults.emplace();
        std::ofstream(data + "/applications/" + kOtherViewer)
            << "[Desktop Entry]\nType=Application\nName=Other viewer\nExec=true %f\n";
    }

    void WriteDefaults(const std::string& lines)
    {
        std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n" << lines;
    }

    QV::Test::TempFolder folder;
    const std::string data = folder.Native("data");
    const std::string config = folder.Native("config");
    // The system's folders stay in the list: they hold the content-type database.
    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", data};
    QV::Test::ScopedEnv dataDirs{"XDG_DATA_DIRS", data + ":" + (std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS")
                                                                                        : "/usr/local/share:/usr/share")};
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", config};
    QV::Test::ScopedEnv configDirs{"XDG_CONFIG_DIRS", config};
    // Made once the folders are known to be the test's: it writes the program's entry.
    std::optional<DesktopFileTypeDefaults> defaults;
};

QV_SUITE_STARTS_THREADS(AssociationListTest);

TEST_F(AssociationListTest, TicksTheTypesTheProgramOpensWhateverTheCaseOfItsId)
{
    // An entry of the program's under an id in other letter case (an older
    // install) opens TIFF files; another program opens BMP files.
    std::ofstream(data + "/applications/ORG.Quorvandale.QUORVANDALE.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quorvandale\nExec=true %f\n";
    WriteDefaults("image/png=org.quorvandale.Quorvandale.desktop\n"
                  "image/tiff=ORG.Quorvandale.QUORVANDALE.desktop\n"
                  "image/bmp=other-viewer.desktop\n");

    const std::vector<AssociationRow> rows = ListAssociations(registry, *defaults);
    // Sorted by extension; neither the compound documents nor an extension
    // without a type of its own are offered.
    EXPECT_EQ(Extensions(rows), (std::vector<std::wstring>{L"bmp", L"dib", L"emf", L"jpe", L"jpeg", L"jpg", L"png",
                                                           L"psd", L"tif", L"tiff", L"wmf", L"wpg"}));
    std::map<std::wstring, bool> ticked;
    for (const AssociationRow& row : rows)
        ticked[row.extension] = row.ticked;
    const std::map<std::wstring, bool> expected{
        {L"bmp", false}, {L"dib", false}, {L"emf", false}, {L"jpe", false}, {L"jpeg", false}, {L"jpg", false},
        {L"png", true},  {L"psd", false}, {L"tif", true},  {L"tiff", true}, {L"wmf", false}, {L"wpg", false}};
    EXPECT_EQ(ticked, expected);
    EXPECT_EQ(rows[6].title, L"Portable Network Graphics");
    EXPECT_EQ(rows[6].contentType, "image/png");
}

TEST_F(AssociationListTest, OkMakesTheProgramTheDefaultOfTickedRowsAndLeavesTheOthers)
{
    WriteDefaults("image/bmp=other-viewer.desktop\n");
    std::vector<AssociationRow> rows = ListAssociations(registry, *defaults);
    for (AssociationRow& row : rows)
        row.ticked = row.extension == L"jpg" || row.extension == L"png";
    EXPECT_EQ(WriteAssociations(rows, *defaults), 0);

    EXPECT_EQ(Platform::DefaultApplicationForType("image/jpeg"), Platform::kProgramDesktopId);
    EXPECT_EQ(Platform::DefaultApplicationForType("image/png"), Platform::kProgramDesktopId);
    EXPECT_EQ(Platform::DefaultApplicationForType("image/bmp"), kOtherViewer);
    // The entry the defaults name opens this program (here the test).
    std::ifstream entry(data + "/applications/org.quorvandale.Quorvandale.desktop");
    const std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"" + Platform::WideToFileName(GetModuleFileName()) + "\" %f\n"), std::string::npos)
        << text;

    // Unticking the PNG row leaves PNG files with the program.
    rows = ListAssociations(registry, *defaults);
    for (AssociationRow& row : rows)
        row.ticked = row.extension == L"bmp";
    EXPECT_EQ(WriteAssociations(rows, *defaults), 0);
    EXPECT_EQ(Platform::DefaultApplicationForType("image/png"), Platform::kProgramDesktopId);
    EXPECT_EQ(Platform::DefaultApplicationForType("image/bmp"), Platform::kProgramDesktopId);
}

// Defaults recorded in memory: what OK writes, row by row.
class RecordingDefaults : public IFileTypeDefaults {
public:
    std::string ContentTypeOfExtension(const std::wstring& extension) override
    {
        return extension == L"qvx" ? "application/octet-stream" : "image/" + Platform::WideToUtf8(extension);
    }
    bool IsSpecificType(const std::string& contentType) override { return contentType != "application/octet-stream"; }
    std::string DefaultApplication(const std::string& contentType) override
    {
        return contentType == "image/png" || contentType == "image/wmf" ? Platform::kProgramDesktopId : "";
    }
    bool MakeProgramDefault(const std::string& contentType) override
    {
        written.push_back(contentType);
        return contentType != "image/wmf";
    }

    std::vector<std::string> written;
};

TEST_F(AssociationListInMemory, OkWithoutAChangeWritesEveryTickedRowAgainAndCountsFailures)
{
    RecordingDefaults recording;
    const std::vector<AssociationRow> rows = ListAssociations(registry, recording);
    EXPECT_EQ(rows.size(), 12u);
    EXPECT_EQ(WriteAssociations(rows, recording), 1);
    EXPECT_EQ(recording.written, (std::vector<std::string>{"image/png", "image/wmf"}));
}

} // namespace
