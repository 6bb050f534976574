/*
 * Checks what may be handed to the desktop's default programs, what the user is told when that
 * fails, and that a real handler receives the file. Targets are first classified as web address,
 * file or refused. The later tests build a desktop of their own from temporary folders and
 * environment variables, which have to be set before the first launch, since GLib reads those
 * folders once per process. No test starts a program of the user's own.
 */
#include "platform/default_application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/scoped_env.h"
#include "base/file_fixtures.h"
#include "platform/text.h"
#include "support/test_labels.h"
#include "tests/platform/browser_needing_a_terminal.h"

namespace {

using namespace QV::Platform;
using QV::Test::TempFolder;

std::wstring Wide(const std::string& text) { return Utf8ToWide(text); }

// The start of a PNG file, enough to recognise it by content. It contains zero bytes, so its
// length has to come from sizeof less one for the terminator; strlen would stop after the first
// eight bytes.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

TEST(OpenWithDefaultApplication, OpensAddressesFilesAndFoldersButRunsNothing)
{
    TempFolder folder;
    std::ofstream(folder.Native("photo.png"), std::ios::binary).write(kPngSignature, sizeof kPngSignature - 1);
    std::ofstream(folder.Native("gallery.html")) << "<html><body>x</body></html>";
    std::ofstream(folder.Native("run.sh")) << "#!/bin/sh\necho hi\n";
    std::ofstream(folder.Native("tool.desktop")) << "[Desktop Entry]\nType=Application\nExec=true\nName=x\n";
    // A real program whose name has no extension, so the name gives no hint that it can be run.
    std::filesystem::copy_file("/bin/true", folder.Native("holiday"));
    // A named pipe that looks like a picture. Opening one for reading normally blocks until
    // somebody writes, so it has to be recognised without being opened.
    mkfifo(folder.Native("pipe.jpg").c_str(), 0600);

    const struct {
        std::wstring target;
        OpenTarget expected;
    } cases[] = {
        {L"https://example.org/a?b=c", OpenTarget::WebAddress},
        {L"HTTP://example.org/", OpenTarget::WebAddress},
        {folder.Wide("photo.png"), OpenTarget::File},
        {folder.Wide("gallery.html"), OpenTarget::File},
        {Wide("file://" + folder.path.string() + "/photo.png"), OpenTarget::File},
        {Wide(folder.path.string()), OpenTarget::File},
        {folder.Wide("run.sh"), OpenTarget::Refused},
        {folder.Wide("tool.desktop"), OpenTarget::Refused},
        {folder.Wide("holiday"), OpenTarget::Refused},
        {folder.Wide("pipe.jpg"), OpenTarget::Refused},
        {folder.Wide("missing.jpg"), OpenTarget::Refused},
        {L"javascript:alert(1)", OpenTarget::Refused},
        {L"ftp://example.org/", OpenTarget::Refused},
        {L"", OpenTarget::Refused},
    };
    // The accepted targets are only classified, never opened, so the test starts no browser or
    // viewer. The one real call below uses a refused target.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyOpenTarget(c.target), c.expected) << WideToUtf8(c.target);
    EXPECT_FALSE(OpenWithDefaultApplication(folder.Wide("run.sh")));
}

// What is refused, or what the desktop cannot start a program for, comes back
// with the reason in words for the user.
TEST(OpenWithDefaultApplication, AFailureSaysWhy)
{
    TempFolder folder;
    std::ofstream(folder.Native("run.sh")) << "#!/bin/sh\necho hi\n";
    // Its environment variables have to hold during every call in the loop, so it lives until the
    // end of the test.
    QV::Test::BrowserNeedingATerminal desktop;
    const std::string page = desktop.Page();
    // The first three targets fail before any launch. The last two pass the classification and
    // fail in GIO, whose own words then follow the colon; a web address and a file differ in how
    // the sentence begins.
    const struct {
        std::wstring target;
        std::wstring reason;
    } cases[] = {
        {folder.Wide("gone.html"), folder.Wide("gone.html") + L" cannot be shown: it does not exist."},
        {folder.Wide("run.sh"),
         folder.Wide("run.sh") +
             L" is not opened: it is neither a web address nor a file or folder that is safe to show."},
        {L"", L" is not opened: it is neither a web address nor a file or folder that is safe to show."},
        // The query can carry credentials: it is not shown.
        {L"https://example.invalid/start?token=secret",
         L"No web browser could be started to show https://example.invalid/start: "
         L"Unable to find terminal required for application."},
        {Wide(page), L"No program could be started to show " + Wide(page) +
                         L": Unable to find terminal required for application."},
    };
    for (const auto& c : cases) {
        // Text that is there beforehand shows that the reason replaces the string and is not
        // appended to it.
        std::wstring failure = L"unchanged";
        EXPECT_FALSE(OpenWithDefaultApplication(c.target, &failure)) << WideToUtf8(c.target);
        EXPECT_EQ(failure, c.reason) << WideToUtf8(c.target);
    }
}
// GIO watches the applications folders from its worker thread.
QV_TEST_STARTS_THREADS(OpenWithDefaultApplication, AFailureSaysWhy);

// A desktop with no program at all for web addresses (its folders are all
// empty): the reason names what is missing rather than GIO's "Operation not
// supported".
TEST(OpenWithDefaultApplication, WithoutAnyBrowserAWebAddressSaysThatNoneIsSetUp)
{
    TempFolder folder;
    // The system's data folders are replaced as well, not just extended, or a browser installed on
    // the machine would be found.
    QV::Test::ScopedEnv dataHome("XDG_DATA_HOME", folder.Native("")), dataDirs("XDG_DATA_DIRS", folder.Native(""));
    QV::Test::ScopedEnv configHome("XDG_CONFIG_HOME", folder.Native("")), configDirs("XDG_CONFIG_DIRS", folder.Native(""));
    std::wstring failure;
    // The part after the # is left out of the message, just as a query is.
    EXPECT_FALSE(OpenWithDefaultApplication(L"https://example.invalid/help#start", &failure));
    EXPECT_EQ(failure, L"No web browser is set up on this computer to show https://example.invalid/help.");
}
QV_TEST_STARTS_THREADS(OpenWithDefaultApplication, WithoutAnyBrowserAWebAddressSaysThatNoneIsSetUp);

// The desktop's default handler for PNG images is a program of the test's own that
// writes down what it was given.
TEST(OpenWithDefaultApplication, StartsTheDefaultHandlerWithTheFile)
{
    TempFolder folder;
    const std::string data = folder.Native("data");
    const std::string config = folder.Native("config");
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    const std::string opened = folder.Native("opened");
    // The shell takes the word after the script as its own name, so the path put in for %f arrives
    // as $1.
    std::ofstream(data + "/applications/qv-test-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test viewer\nMimeType=image/png;\n"
        // Written aside and moved into place, so the test never reads a half-written line.
        << "Exec=/bin/sh -c 'echo \"$1\" > " << opened << ".part && mv " << opened << ".part " << opened
        << "' sh %f\n";
    // The system's folders are searched too and may hold other PNG viewers; this entry makes the
    // test's own program the default among them.
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\nimage/png=qv-test-viewer.desktop\n";
    // The system's folders stay in the list: they hold the content-type database.
    const char* systemData = std::getenv("XDG_DATA_DIRS");
    const std::string dataDirsValue = data + ":" + (systemData ? systemData : "/usr/local/share:/usr/share");
    QV::Test::ScopedEnv dataHome("XDG_DATA_HOME", data), dataDirs("XDG_DATA_DIRS", dataDirsValue);
    QV::Test::ScopedEnv configHome("XDG_CONFIG_HOME", config), configDirs("XDG_CONFIG_DIRS", config);

    // The space in the name shows that the path reaches the program as one argument, not split in
    // two.
    const std::string image = folder.Native("my photo.png");
    std::ofstream(image, std::ios::binary).write(kPngSignature, sizeof kPngSignature - 1);
    ASSERT_TRUE(OpenWithDefaultApplication(Wide(image)));

    // The call returns without waiting for the program to finish, so the test polls for up to 5
    // seconds (500 × 10 ms). If the file never appears, the line stays empty and the comparison
    // fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, image);
}
QV_TEST_STARTS_THREADS(OpenWithDefaultApplication, StartsTheDefaultHandlerWithTheFile);

} // namespace
