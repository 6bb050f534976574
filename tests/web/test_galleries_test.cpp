// The gallery test over a folder of JPEG files written by libjpeg, with the
// program's own template sets: a gallery per set in both layouts, and the
// report and every page read back with libxml2's HTML parser, their links
// followed to the files.
#include "web/test_galleries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/path_helpers.h"
#include "base/recording_status.h"
#include "base/status.h"
#include "formats/jpeg_fixture.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"
#include "web/html_page.h"
#include "web/template_sets.h"
#include "web/web_templates_folder.h"
#include "support/test_labels.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;
using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;

using QV::Test::kTemplates;

// Runs the gallery test over three small JPEG pictures, one of them in a sub-folder, and checks
// what lands on disk. The fixture writes and opens the pictures, and its helper builds a fresh
// runner that writes to a separate temporary folder, so galleries and pictures mix only where a
// test asks for it. The tests parse the returned report and the written pages and follow their
// links, then cover repeated runs, refused folders, an empty template list and a cancel. The last
// two need no open folder and check the static helpers alone.
class CTestGalleriesTest : public fx::ToolFolderFixture {
protected:
    void SetUp() override
    {
        fx::JpegFixture jpeg;
        jpeg.width = 160;
        jpeg.height = 120;
        Write("harbour.jpg", fx::BuildJpeg(jpeg));
        Write("boats.jpg", fx::BuildJpeg(jpeg));
        Write("old town/street.jpg", fx::BuildJpeg(jpeg));
        OpenFiles();
    }

    // Holds the report's HTML on success and is empty after a cancel; the report is not saved
    // here, so a test that wants it on disk calls WriteReport itself.
    std::optional<std::wstring> Run(const std::wstring& templates, QV::IStatus& status = QV::g_NullStatus)
    {
        CTestGalleries galleries(state, fx::BuiltInFormats(), nullptr, templates);
        return galleries.Run(output.Wide(""), status);
    }

    fx::TempFolder output;
};

QV_TEST_STARTS_THREADS(CTestGalleriesTest, EverySetGetsAGalleryInEachLayoutAndEveryLinkResolves);

TEST_F(CTestGalleriesTest, EverySetGetsAGalleryInEachLayoutAndEveryLinkResolves)
{
    const std::optional<std::wstring> written = Run(kTemplates);
    ASSERT_TRUE(written);
    const std::wstring& report = *written;
    // Saved at the root of the output folder because the report's links are relative to it.
    ASSERT_TRUE(CTestGalleries::WriteReport(output.Wide("index.html"), report));
    const std::wstring home = QV::Platform::FileUriOf(output.Wide("index.html"));

    // (The parser's only complaint is the headings' paragraph, which an <h2> closes.)
    const fx::ParsedPage parsed = fx::ParseHtml(report);
    const std::vector<std::wstring> sets = QV::ListTemplateFiles(kTemplates, L".ini");
    ASSERT_GT(sets.size(), 1u);
    // One link per set for the plain layout, then one per set under Auxiliary, in the same order.
    // With 3 sets, set 1 owns links 1 and 4. The loop indexes both halves, so a wrong count must
    // stop the test here.
    ASSERT_EQ(parsed.links.size(), 2 * sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::wstring name = sets[i];
        QV::GetFileTitle(name);
        const std::string set = WideToUtf8(name);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(parsed.links[i].rfind(QV::PathToUrl(name) + L"/", 0), 0u) << set;
        EXPECT_EQ(parsed.links[sets.size() + i].rfind(L"Auxiliary/" + QV::PathToUrl(name) + L"/", 0), 0u) << set;
        // The folder on disk carries the plain title, while the link above carries its URL form.
        EXPECT_TRUE(fs::is_directory(output.path / "Auxiliary" / set)) << set;
    }

    // The report's links and every page's, but the home link back to the
    // report and the footer's link to the product's site.
    int pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(output.path)) {
        const std::string name = entry.path().string();
        if (!name.ends_with(".html") && !name.ends_with(".htm"))
            continue;
        ++pages;
        const fx::ParsedPage page = fx::ParseHtml(Utf8ToWide(fx::ReadText(entry.path())));
        for (const std::wstring& link : page.links) {
            if (link == home || link.starts_with(L"https:"))
                continue;
            // Links are relative to the page that holds them and URL-encoded, so they are decoded
            // and joined to that page's folder, not to the output root.
            const fs::path target = entry.path().parent_path() / WideToUtf8(QV::UrlToPath(link));
            EXPECT_TRUE(fs::is_regular_file(target)) << name << " links " << WideToUtf8(link);
        }
    }
    // The report is counted too, so the two galleries of each set must average at least two pages:
    // 3 sets need 13 or more.
    EXPECT_GT(pages, static_cast<int>(4 * sets.size()));
}

QV_TEST_STARTS_THREADS(CTestGalleriesTest, TestsWrittenInsideTheOpenFolderNeverShowAGallery);

// The default test folder lies in the documents folder, which may be the one
// open: no gallery takes another (or itself) for pictures, run after run.
TEST_F(CTestGalleriesTest, TestsWrittenInsideTheOpenFolderNeverShowAGallery)
{
    const fs::path tests = files.path / "Tests";
    std::vector<std::string> first;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Opened again on each run, so that the second one meets the first one's galleries in the
        // folder.
        OpenFiles();
        CTestGalleries galleries(state, fx::BuiltInFormats(), nullptr, kTemplates);
        EXPECT_TRUE(galleries.Run(files.Wide("Tests/"), QV::g_NullStatus));
        const std::vector<std::string> written = FilesBelow(tests);
        if (run == 1)
            first = written;
        EXPECT_EQ(written, first);
    }
    // An empty list would let the loop below pass without checking a name.
    ASSERT_FALSE(first.empty());
    for (const std::string& name : first) {
        // A gallery's folders have web names: "tests" or "auxiliary" would be a gallery walked.
        EXPECT_EQ(name.find("tests/"), std::string::npos) << name;
        EXPECT_EQ(name.find("auxiliary/"), std::string::npos) << name;
    }
    // Counting from the open folder's root also shows that nothing was written outside Tests.
    EXPECT_EQ(FilesBelow(files.path).size(), first.size() + 3) << "the three pictures besides";
}

TEST_F(CTestGalleriesTest, AnEmptyOrRelativeFolderWritesNothing)
{
    for (const wchar_t* folder : {L"", L"Tests/"}) {
        CTestGalleries galleries(state, fx::BuiltInFormats(), nullptr, kTemplates);
        EXPECT_FALSE(galleries.Run(folder, QV::g_NullStatus));
    }
    EXPECT_EQ(FilesBelow(files.path).size(), 3u);
    // A relative folder would resolve against the current directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "Tests")) << "nothing where the program happens to run";
}

TEST_F(CTestGalleriesTest, WithoutSetsTheReportHoldsHeadingsAndAnEmptyTable)
{
    // The fallback text fails the checks below, where reading an empty optional would be
    // undefined.
    const std::wstring report = Run(output.Wide("no templates") + L"/").value_or(L"no report");
    // The prefix stops just before the date, which changes from run to run.
    EXPECT_EQ(report.rfind(L"<html><body><H1>Quorvandale Gallery Test</H1>\n<P><B>Report Date:</B>\t ", 0), 0u);
    const std::wstring tail = L"</P>\n<p><h2>Galleries Test</h2></p>\n<table><tr><td><h1>Generated Web Pages</h1>"
                              L"</td></tr>\n</table></body></html>";
    EXPECT_TRUE(report.ends_with(tail)) << WideToUtf8(report);
}

QV_TEST_STARTS_THREADS(CTestGalleriesTest, ACancelEndsTheRunAfterTheGalleryItCameInWithoutAReport);

TEST_F(CTestGalleriesTest, ACancelEndsTheRunAfterTheGalleryItCameInWithoutAReport)
{
    fx::RecordingStatus status;
    // Set before the run starts, yet one gallery is still expected: the cancel takes effect only
    // once a gallery is done.
    status.cancelled = true;
    EXPECT_FALSE(Run(kTemplates, status));
    std::vector<std::string> galleries;
    // Only folders with something in them count; a gallery begun under Auxiliary would show up as
    // a second one.
    for (const auto& entry : fs::directory_iterator(output.path))
        if (entry.is_directory() && !fs::is_empty(entry.path()))
            galleries.push_back(entry.path().filename().string());
    EXPECT_EQ(galleries.size(), 1u);
}

TEST(CTestGalleries, ATypedFolderGetsOneTrailingSeparator)
{
    // Either slash counts as a separator already there. Empty input stays empty, since adding a
    // slash would turn it into the root folder instead of one that Run refuses.
    const struct {
        const wchar_t* typed;
        const wchar_t* folder;
    } cases[] = {
        {L"/home/ann/Tests", L"/home/ann/Tests/"},
        {L"/home/ann/Tests/", L"/home/ann/Tests/"},
        {L"/home/ann/Tests\\", L"/home/ann/Tests\\"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTestGalleries::OutputFolderOf(c.typed), c.folder) << WideToUtf8(c.typed);
}

TEST(CTestGalleries, AReportThatCannotBeWrittenSaysSo)
{
    fx::TempFolder folder;
    EXPECT_FALSE(CTestGalleries::WriteReport(folder.Wide("missing/index.html"), L"<html></html>"));
    EXPECT_TRUE(CTestGalleries::WriteReport(folder.Wide("index.html"), L"<html>\u00e9</html>"));
    // The whole file is compared, so it must be UTF-8 with no byte order mark: U+00E9 becomes the
    // bytes C3 A9.
    EXPECT_EQ(fx::ReadText(folder.path / "index.html"), "<html>\xc3\xa9</html>");
}

} // namespace
