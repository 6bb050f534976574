#include "mainframe/automation/server_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/application.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's tests have a temporary home of their own, its data folder included.
TEST(ServerRegistration, RegisteringWritesTheThreeFilesAndUnregisteringRemovesThem)
{
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path service = data / "dbus-1/services/org.quorvandale.Quorvandale.service";
    const fs::path entry = data / "applications/org.quorvandale.Quorvandale.desktop";
    const fs::path package = data / "mime/packages/quorvandale.xml";

    ASSERT_EQ(RegisterServer(), 0);
    const std::string program = QV::Platform::WideToFileName(QV::GetModuleFileName());
    EXPECT_NE(ReadWhole(service).find("Exec=\"" + program + "\" \"-Embedding\"\n"), std::string::npos)
        << ReadWhole(service);
    const std::string entryText = ReadWhole(entry);
    EXPECT_NE(entryText.find("Exec=\"" + program + "\" %f\n"), std::string::npos) << entryText;
    for (const char* type : {"image/jpeg;", "image/png;", "application/x-quorvandale;", "x-content/image-dcf;"})
        EXPECT_NE(entryText.find(type), std::string::npos) << type << " is not listed";
    // Generic types are never taken over.
    EXPECT_EQ(entryText.find("application/octet-stream"), std::string::npos);
    // The document type is in the user's MIME database, in either case.
    const std::string globs = ReadWhole(data / "mime/globs2");
    EXPECT_NE(globs.find("application/x-quorvandale:*.qv\n"), std::string::npos) << globs;
    EXPECT_NE(globs.find("application/x-quorvandale:*.qvs\n"), std::string::npos) << globs;
    EXPECT_NE(ReadWhole(data / "applications/mimeinfo.cache")
                  .find("application/x-quorvandale=org.quorvandale.Quorvandale.desktop;"),
              std::string::npos);

    // Registering again replaces what is there.
    ASSERT_EQ(RegisterServer(), 0);
    EXPECT_EQ(ReadWhole(entry), entryText);

    ASSERT_EQ(UnregisterServer(), 0);
    for (const fs::path& path : {service, entry, package})
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(ReadWhole(data / "mime/globs2").find("x-quorvandale"), std::string::npos);
    // Nothing left to remove: still a success.
    EXPECT_EQ(UnregisterServer(), 0);
}

// Camera raw extensions such as ".cap" and ".sti" are packet captures and
// slide templates on the desktop: the viewer must not be offered for those.
TEST(ServerRegistration, TheDesktopEntryClaimsImageTypesOnly)
{
    const std::vector<std::string> types = RegisteredMimeTypes();
    const auto listed = [&](const std::string& type) { return std::ranges::find(types, type) != types.end(); };
    for (const std::string& type : types) {
        const bool image = type.starts_with("image/") || type == "application/x-wpg" || type == "video/x-mng";
        const bool ours = type == "application/x-quorvandale" || type == "x-content/image-dcf";
        EXPECT_TRUE(image || ours) << type << " is not an image type";
    }
    EXPECT_FALSE(listed("application/vnd.tcpdump.pcap"));
    EXPECT_FALSE(listed("application/vnd.sun.xml.impress.template"));
    // The image formats the desktop files elsewhere are still claimed.
    for (const char* type : {"image/jpeg", "image/x-canon-cr2", "image/x-adobe-dng", "application/x-wpg", "video/x-mng"})
        EXPECT_TRUE(listed(type)) << type;
}

} // namespace
