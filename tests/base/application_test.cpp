/*
 * Checks the services that Application offers the rest of the program: fixed texts by id, help
 * paths, property and column names, extension keys with the icon cache they index, the start-up
 * log and the start and stop sequence. Two free functions for paths are tested along with them.
 * Each test has its own Application object, but the log and the last operation are globals, which
 * the fixture empties first. Many tests run a table of inputs and expected results, where a new
 * edge case is one more row.
 */
#include "base/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "base/process_globals.h"
#include "tests/base/file_fixtures.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;

// Records what EnumProperties offers in the order of the calls. Both lists grow by one in each
// call, so the same index in ids and names belongs to the same property.
class RecordingClient : public QV::IImageMetaDataClient {
public:
    bool AddProperty(int id, const std::wstring& name) override
    {
        ids.push_back(id);
        names.push_back(name);
        return true;
    }
    std::vector<int> ids;
    std::vector<std::wstring> names;
};

// The start-up log and the last operation are process-wide: each test starts
// from empty texts.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_StartupLog.clear();
        g_LastFile.clear();
        g_LastOperation.clear();
    }

    Application app;
};

TEST_F(ApplicationTest, GetStringGivesTheSamePointerAndRefusesMissingIds)
{
    const wchar_t* first = app.GetString(231);
    EXPECT_STREQ(first, L"File Name");
    EXPECT_EQ(app.GetString(231), first);
    // Compares addresses, not texts: another Application object hands out the same pointer, so the
    // string is shared between objects and not kept separately by each.
    EXPECT_EQ(g_Application.GetString(231), first);
    // Caught by hand because the message matters as well as the throw. FAIL returns from the test,
    // so the line after a missing throw is never mistaken for the expected exception.
    try {
        app.GetString(4);
        FAIL() << "a missing id must throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid string table entry");
    }
}

TEST_F(ApplicationTest, HelpFolderIsBesideTheProgramWhateverItsName)
{
    // The program's own name is dropped and "help" put in its place. The last two rows are the
    // edges: a program in the root folder keeps the leading slash, and a bare name gives a
    // relative path.
    const struct {
        std::wstring program;
        std::wstring help;
    } cases[] = {
        {L"/opt/quorvandale/quorvandale", L"/opt/quorvandale/help"},
        {L"/opt/quorvandale/renamed-viewer.bin", L"/opt/quorvandale/help"},
        {L"/quorvandale", L"/help"},
        {L"quorvandale", L"help"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::GetHelpFilePath(c.program), c.help) << WideToUtf8(c.program);
}

TEST_F(ApplicationTest, HelpPageOfAContextFallsBackToTheIndex)
{
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.Native("index.html"), "<html></html>");
    // Pages are named by the context number in decimal: 0x2000E is 131072 + 14 = 131086. For
    // 0x20013, which is 131091, no page is written, so that context has to end at the index.
    QV::Test::WriteText(folder.Native("131086.html"), "<html></html>");
    const std::wstring helpFolder = Utf8ToWide(folder.path.string());

    EXPECT_EQ(Application::GetHelpPagePath(helpFolder, 0), helpFolder + L"/index.html");
    EXPECT_EQ(Application::GetHelpPagePath(helpFolder, 0x2000E), helpFolder + L"/131086.html");
    EXPECT_EQ(Application::GetHelpPagePath(helpFolder, 0x20013), helpFolder + L"/index.html");
}

TEST_F(ApplicationTest, MakePathAddsOnlyMissingSeparators)
{
    // Each separator depends on its own part: an empty folder adds no slash, an empty extension
    // adds no dot, and one that is already there is not doubled. An empty name still gets the
    // folder's slash, so "/a" becomes "/a/".
    const struct {
        std::wstring folder, name, extension, path;
    } cases[] = {
        {L"/a/b", L"c", L"chm", L"/a/b/c.chm"},
        {L"/a/b/", L"c", L".chm", L"/a/b/c.chm"},
        {L"", L"c", L"txt", L"c.txt"},
        {L"/a", L"c", L"", L"/a/c"},
        {L"/a", L"", L"", L"/a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::MakePath(c.folder, c.name, c.extension), c.path) << WideToUtf8(c.path);
}

TEST_F(ApplicationTest, ModuleFileNameIsTheRunningProgram)
{
    const std::filesystem::path program(WideToUtf8(QV::GetModuleFileName()));
    EXPECT_TRUE(program.is_absolute());
    // The name of the test executable itself; renaming that build target means changing this line
    // too.
    EXPECT_EQ(program.filename(), "base_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

TEST_F(ApplicationTest, PropertyAndColumnNames)
{
    // Ids outside the known range, -1 included, give empty texts here, unlike GetString, which
    // throws for an id it does not have.
    const struct {
        int id;
        std::wstring name, column;
    } cases[] = {
        {0, L"File Name", L"Name"},       {6, L"File Modified Time", L"Modified"},
        {8, L"Image Width", L"Width"},    {10, L"Image Depth", L"Depth"},
        {11, L"Title", L"Title"},         {13, L"Iso Speed", L"Iso"},
        {14, L"White Balance", L"White Bal"}, {19, L"Object Name", L"Object Name"},
        {20, L"", L""},                   {25, L"", L""},
        {-1, L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.GetPropertyName(c.id), c.name) << c.id;
        EXPECT_EQ(Application::GetColumnName(c.id), c.column) << c.id;
    }
}

TEST_F(ApplicationTest, EnumPropertiesOffersObjectNameBeforeTheCameraValues)
{
    RecordingClient client;
    app.EnumProperties(client);
    // The ids run upwards except for 19, which stands between 11 and 12. The order is part of the
    // check, so a sorted list would fail.
    EXPECT_EQ(client.ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 12, 13, 14, 15, 16, 17, 18}));
    for (std::size_t i = 0; i < client.ids.size(); ++i)
        EXPECT_EQ(client.names[i], app.GetPropertyName(client.ids[i]));
}

TEST_F(ApplicationTest, ExtensionKeyUsesTwoUpperCaseCharacters)
{
    EXPECT_EQ(app.GetExtensionKey(L"photo.jpeg"), app.GetExtensionKey(L"PHOTO.JPG"));
    EXPECT_EQ(app.GetExtensionKey(L"scan.tiff"), app.GetExtensionKey(L"scan.TIF"));
    // The first character is the high byte and the second the low one: 'J' is 74 and 'P' is 80, so
    // the key is 74 * 256 + 80 = 19024. Later characters do not count, which is why "jpeg" and
    // "jpg" share a key.
    EXPECT_EQ(app.GetExtensionKey(L"x.JPG"), 'J' * 256 + 'P');
    // A single character is not shifted: the key is just 'C', 67.
    EXPECT_EQ(app.GetExtensionKey(L"x.c"), 'C');
    EXPECT_EQ(app.GetExtensionKey(L"README"), 0);
    // Only a dot in the file name itself counts, not one in a folder's name; a dot that starts or
    // ends the name gives no extension either, and the key is 0.
    EXPECT_EQ(app.GetExtensionKey(L"/home/a.b/README"), 0);
    EXPECT_EQ(app.GetExtensionKey(L"trailing."), 0);
    EXPECT_EQ(app.GetExtensionKey(L"/home/me/.profile"), 0);
    EXPECT_EQ(app.GetExtensionKey(L".hidden.png"), app.GetExtensionKey(L"a.png"));
}

TEST_F(ApplicationTest, ExtensionKeyOfNameBytesIsTheKeyOfTheNameAsText)
{
    // On-disk names as a listing reads them: plain, upper case, no extension,
    // a leading dot, a trailing dot, accented and CJK extensions, bytes that
    // are not UTF-8 before and after the dot.
    const std::string names[] = {
        "IMG_0001.jpg", "x.JPEG", "x.c", "README", ".profile", ".hidden.png", "trailing.", "a.b.tif",
        "caf\xC3\xA9.\xC3\xA9t\xC3\xA9", "\xE5\x86\x99\xE7\x9C\x9F.\xE5\x86\x99\xE7\x9C\x9F",
        "bad\xFF.jpg", "bad.\xFFjpg", "bad.j\xFF", "bad.\xC3", "x.\xF0\x9F\x93\xB7"};
    // The expected key is computed by the conversion to text and not written out, so the version
    // for bytes must agree with it even on malformed names, however the conversion represents
    // their bad bytes.
    for (const std::string& name : names)
        EXPECT_EQ(Application::GetExtensionKeyOfFileName(name),
                  app.GetExtensionKey(QV::Platform::FileNameToWide(name)))
            << name;
}

TEST_F(ApplicationTest, IconsOfProgramsAndLinksAreNotShared)
{
    // The decision is made from the key alone, so it covers every extension with the same first
    // two letters: ".exif" is treated like ".exe". A name without an extension has key 0 and
    // counts as shared.
    const struct {
        const wchar_t* name;
        bool shared;
    } cases[] = {
        {L"setup.exe", false}, {L"Library.Dll", false}, {L"desktop.lnk", false},
        {L"saver.SCR", false}, {L"command.com", false}, {L"photo.jpg", true},
        {L"photo.jpeg", true}, {L"notes", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.IsSharedIconType(app.GetExtensionKey(c.name)), c.shared) << WideToUtf8(c.name);
}

TEST_F(ApplicationTest, TypeIconCacheStoresAndReplaces)
{
    const int32_t jpg = app.GetExtensionKey(L"a.jpg");
    EXPECT_EQ(app.FindTypeIcon(jpg), -1);
    app.SetTypeIcon(jpg, 7);
    app.SetTypeIcon(jpg, 9);
    EXPECT_EQ(app.FindTypeIcon(jpg), 9);
    EXPECT_EQ(app.FindTypeIcon(app.GetExtensionKey(L"a.png")), -1);
}

TEST_F(ApplicationTest, LogKeepsEveryLineFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // The loop counter is captured by value, since it goes on changing while the threads already
    // started are running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int n = 0; n < 100; ++n)
                app.Log(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(n));
        });
    // All writers must have ended before the log is read below, because the test reads the global
    // directly.
    for (auto& thread : threads)
        thread.join();

    // A line with a two-digit number has 18 characters. The numbers 0 to 9 make ten lines per
    // thread one shorter, so 400 * 18 - 40 = 7160 characters are expected; a lost or torn line
    // changes the sum.
    EXPECT_EQ(g_StartupLog.size(), 4u * 100u * std::wstring(L"thread 0 line 00\r\n").size() - 4u * 10u);
    EXPECT_NE(g_StartupLog.find(L"thread 3 line 99\r\n"), std::wstring::npos);
    EXPECT_EQ(g_StartupLog.substr(g_StartupLog.size() - 2), L"\r\n");
}
QV_TEST_STARTS_THREADS(ApplicationTest, LogKeepsEveryLineFromSeveralThreads);

TEST_F(ApplicationTest, LastOperationReplacesFileAndOperationTogether)
{
    app.SetLastOperation(L"/photos/a.jpg", L"Loading Image");
    app.SetLastOperation(L"/photos/b.jpg", L"Thumbnailing Image");
    EXPECT_EQ(g_LastFile, L"/photos/b.jpg");
    EXPECT_EQ(g_LastOperation, L"Thumbnailing Image");
}

TEST_F(ApplicationTest, StartupLogsTheStartTimeAndShutdownEmptiesTheIconCache)
{
    app.Shutdown(); // without a start-up: nothing to stop
    // Set before the start-up so that the last check has something to lose: -1 at the end shows
    // that the entry was dropped on the way.
    app.SetTypeIcon(1, 2);
    app.Startup();
    // The expression has to match the whole log, so the start-up may write this one line and
    // nothing else.
    EXPECT_TRUE(std::regex_match(WideToUtf8(g_StartupLog), std::regex("Quorvandale started at \\d\\d:\\d\\d:\\d\\d\r\n")))
        << WideToUtf8(g_StartupLog);
    app.Shutdown();
    EXPECT_EQ(app.FindTypeIcon(1), -1);
}

TEST_F(ApplicationTest, StartupMeasuresTheTextHeightThroughTheInstalledMeasure)
{
    EXPECT_EQ(app.GetTextHeight(), 0);
    Application::SetTextHeightMeasure([] { return 17; });
    app.Startup();
    app.Shutdown();
    // The measure is set for the whole process, so it is taken out again before later tests start
    // an Application. The height stays 17 afterwards, because it was measured at start-up and
    // kept.
    Application::SetTextHeightMeasure(nullptr);
    EXPECT_EQ(app.GetTextHeight(), 17);
}

} // namespace
