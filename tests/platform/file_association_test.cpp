#include "platform/file_association.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;

TEST(FileAssociation, OnlySpecificTypesAreTakenOver)
{
    const struct {
        const char* type;
        bool specific;
    } cases[] = {
        {"image/jpeg", true},      {"application/x-wpg", true}, {"video/x-mng", true}, {"application/octet-stream", false},
        {"text/plain", false},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSpecificContentType(c.type), c.specific) << c.type;
}

// GLib settles its user folders once per process; ctest runs each test in a
// process of its own, and a test that finds other folders settled is skipped
// rather than let write into the user's own.
class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ProgramDesktopFilePath() != FileNameToWide(data + "/applications/org.quorvandale.Quorvandale.desktop"))
            GTEST_SKIP() << "GLib keeps other user folders in this process; run the test on its own";
    }

    std::string ReadEntry()
    {
        std::ifstream in(WideToFileName(ProgramDesktopFilePath()));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    QV::Test::TempFolder folder;
    const std::string data = folder.Native("data");
    const std::string config = folder.Native("config");
    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", data};
    QV::Test::ScopedEnv dataDirs{
        "XDG_DATA_DIRS", data + ":" + (std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "/usr/share")};
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", config};
    QV::Test::ScopedEnv configDirs{"XDG_CONFIG_DIRS", config};
};

TEST_F(FileAssociationTest, TheEntryNamesTheProgramQuotedAndBecomesTheDefault)
{
    // The desktop hides an entry whose program it cannot find, so the program
    // is a real one at an awkward path: quotes, dollars and backslashes are
    // escaped inside the quotes, then the entry file doubles every backslash.
    const std::filesystem::path program = folder.path / "my \"viewer\"" / "$HOME\\q";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::create_symlink("/bin/true", program);
    ASSERT_TRUE(InstallProgramDesktopFile(FileNameToWide(program.string())));
    EXPECT_NE(ReadEntry().find("Exec=\"" + folder.path.string() + "/my \\\\\"viewer\\\\\"/\\\\$HOME\\\\\\\\q\" %f\n"),
              std::string::npos)
        << ReadEntry();
    EXPECT_EQ(WideToUtf8(UserMimeAppsListPath()), config + "/mimeapps.list");

    ASSERT_TRUE(SetProgramDefaultForType("image/png"));
    EXPECT_EQ(DefaultApplicationForType("image/png"), kProgramDesktopId);
    std::ifstream list(config + "/mimeapps.list");
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("image/png=org.quorvandale.Quorvandale.desktop"), std::string::npos) << text;

    // A second install replaces the entry; '%' is doubled so that it is not a field code.
    ASSERT_TRUE(InstallProgramDesktopFile(L"/usr/bin/quorvandale%u"));
    EXPECT_NE(ReadEntry().find("Exec=\"/usr/bin/quorvandale%%u\" %f\n"), std::string::npos) << ReadEntry();
}
QV_TEST_STARTS_THREADS(FileAssociationTest, TheEntryNamesTheProgramQuotedAndBecomesTheDefault);

TEST_F(FileAssociationTest, TheListedTypesOutliveARewriteThatGivesNone)
{
    ASSERT_TRUE(InstallProgramDesktopFile(L"/usr/bin/quorvandale", {"image/png", "x-content/image-dcf"}));
    EXPECT_NE(ReadEntry().find("MimeType=image/png;x-content/image-dcf;\n"), std::string::npos) << ReadEntry();
    // The association dialog writes the entry again without types.
    ASSERT_TRUE(InstallProgramDesktopFile(L"/usr/bin/quorvandale"));
    EXPECT_NE(ReadEntry().find("MimeType=image/png;x-content/image-dcf;\n"), std::string::npos) << ReadEntry();
}

TEST_F(FileAssociationTest, AProgramPathThatIsNotTextWritesNoEntry)
{
    EXPECT_FALSE(InstallProgramDesktopFile(FileNameToWide("/opt/q\xff\xfe/quorvandale")));
    EXPECT_FALSE(InstallProgramDesktopFile(L""));
    EXPECT_FALSE(std::filesystem::exists(WideToFileName(ProgramDesktopFilePath())));
}

} // namespace
