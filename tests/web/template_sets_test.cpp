/*
 * Checks how the template folder is found from the program's path, which files a listing takes in
 * and how a template's text is decoded. Each test builds its files in a temporary folder of its
 * own, so none depends on installed templates.
 */
#include "web/template_sets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "platform/text.h"

namespace {

namespace fx = QV::Test;

TEST(TemplateSetsTest, TheFolderIsBesideTheProgramOrInItsSharedData)
{
    fx::TempFolder temp;
    std::filesystem::create_directories(temp.path / "build" / "WebTemplates");
    std::filesystem::create_directories(temp.path / "usr" / "bin");
    std::filesystem::create_directories(temp.path / "usr" / "share" / "quorvandale" / "WebTemplates");
    std::filesystem::create_directories(temp.path / "bare");
    const std::wstring root = temp.Wide("");
    // Only the folders exist, not the programs, so the path alone decides. The second program has
    // no WebTemplates beside it and gets the shared one; the third has neither and still gets the
    // path beside it, though nothing is there.
    const struct {
        std::wstring program, folder;
    } cases[] = {
        {root + L"build/quorvandale", root + L"build/WebTemplates/"},
        {root + L"usr/bin/quorvandale", root + L"usr/share/quorvandale/WebTemplates/"},
        {root + L"bare/quorvandale", root + L"bare/WebTemplates/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::GetTemplatesFolderOf(c.program), c.folder) << QV::Platform::WideToUtf8(c.program);
}

TEST(TemplateSetsTest, ListsAreRegularFilesOfOneExtensionInNameOrder)
{
    fx::TempFolder temp;
    for (const char* name : {"b.ini", "A.INI", "c.ini.txt", "a.css", "Z.ini", "x.ini~"})
        fx::WriteText(temp.path / name, "[Template]\n");
    // A folder whose name ends in the extension must not be listed.
    std::filesystem::create_directory(temp.path / "folder.ini");
    const std::wstring folder = temp.Wide("");
    // The extension matches without case, but the order is by character code: capitals come first,
    // so Z.ini stands before b.ini.
    EXPECT_EQ(QV::ListTemplateFiles(folder, L".ini"), (std::vector<std::wstring>{L"A.INI", L"Z.ini", L"b.ini"}));
    EXPECT_EQ(QV::ListTemplateFiles(folder, L".css"), (std::vector<std::wstring>{L"a.css"}));
    EXPECT_TRUE(QV::ListTemplateFiles(temp.Wide("missing"), L".ini").empty());
}

TEST(TemplateSetsTest, TextFilesReadWholeInTheirEncoding)
{
    fx::TempFolder temp;
    fx::WriteText(temp.path / "utf8.html", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>");
    fx::WriteText(temp.path / "ansi.html", "<p>caf\xE9</p>");
    // The length is passed because the text contains zero bytes, at which a plain literal would
    // end: two bytes of mark and four characters of two bytes make 10.
    fx::WriteText(temp.path / "utf16.html", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10));
    fx::WriteText(temp.path / "empty.html", "");
    const struct {
        const char* name;
        bool read;
        std::wstring text;
    } cases[] = {
        {"utf8.html", true, L"<p>café</p>"},
        {"ansi.html", true, L"<p>café</p>"},
        {"utf16.html", true, L"<p>é"},
        {"empty.html", false, L"(untouched)"},
        {"missing.html", false, L"(untouched)"},
    };
    for (const auto& c : cases) {
        // An empty file counts as unread just like a missing one, and this marker shows that the
        // caller's text is then left alone.
        std::wstring text = L"(untouched)";
        EXPECT_EQ(QV::ReadTextFile(temp.Wide(c.name), text), c.read) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace
