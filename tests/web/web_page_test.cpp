/*
 * Checks how a page reads a template set and a style sheet from disk and which files it then hands
 * on for a gallery. Each test writes small ini and css files into a temporary folder, loads a new
 * page over it by two list positions, and looks at the resulting template set or at the calls a
 * recording client received. Files must be written before the page is loaded. The html templates
 * that the sets name are never written, because these tests compare paths and render nothing.
 */
#include "web/web_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "web/recording_gallery_client.h"

namespace {

namespace fx = QV::Test;
using QV::Platform::WideToUtf8;

// A templates folder with the sets and style sheets a test writes into it.
class CWebPageTest : public ::testing::Test {
protected:
    // Writing a name again replaces its text, which the tests use to try several style sheets in
    // turn.
    void Write(const std::string& name, const std::string& text) { fx::WriteText(temp.path / name, text); }
    // The result ends with a separator, so a file name can be appended to it directly.
    std::wstring Folder() const { return temp.Wide(""); }

    // A page over the folder, loaded with the two selections.
    std::unique_ptr<CWebPage> Loaded(int templateSelection, int styleSheetSelection, bool* loaded = nullptr)
    {
        // Each call builds a new page, so it sees what the files hold now and nothing from an
        // earlier load.
        auto page = std::make_unique<CWebPage>(registry, nullptr, Folder());
        CWebSettings settings;
        settings.TemplateSelection = templateSelection;
        settings.StyleSheetSelection = styleSheetSelection;
        const bool result = page->Load(settings);
        if (loaded != nullptr)
            *loaded = result;
        return page;
    }

    fx::TempFolder temp;
    ImageLoaderRegistry registry{ImageLoaderRegistry::Contents::Empty};
};

TEST_F(CWebPageTest, TheStyleSheetGivesThePicturesBackground)
{
    Write("set.ini", "[Template]\nIndex=index.html\n");
    // COLORREF keeps red in the lowest byte, so #ff8000 becomes 0x0080FF. Of several colours the
    // last readable one counts: #445566 wins as 0x665544, but "red" is no hex colour and leaves
    // 0x332211 standing. A lone # gives black, and a sheet without the property gives white.
    const struct {
        const char* sheet;
        COLORREF colour;
    } cases[] = {
        {".Image { image-background-color: #ff8000; }", 0x0080FF},
        {".Image { image-background-color: #FF8000; }", 0x0080FF},
        {".Image { image-background-color:#0000fF; }", 0xFF0000},
        {".Image { image-background-color: #; }", 0x000000},
        {"a { image-background-color: #112233; } b { image-background-color: #445566; }", 0x665544},
        {"a { image-background-color: #112233; } b { image-background-color: red; }", 0x332211},
        {"body { background-color: #123456; }", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        Write("style.css", c.sheet);
        EXPECT_EQ(Loaded(0, 0)->GetTemplateSet().pictureBackground, c.colour) << c.sheet;
    }
}

TEST_F(CWebPageTest, ASetNamesItsTemplatesSwitchesAndRequiredFiles)
{
    Write("a.ini",
          "[Template]\nIndex=index.html\nImage=pages/image.html\n"
          "[Index]\nFrameHost=/srv/frame.html\nOverRideCols=1\nNoThumbnails=1\nCannotRecurse=1\n"
          "TableEntry=<td>{{ThumbFile}}</td>\n"
          "[Required Files]\na=img/x.gif\nb=\nc=../x.gif\nd=/etc/passwd\ne=img/../../y.gif\nf=img/..hidden.gif\n");
    Write("b.ini", "[Template]\nIndex=index.html\nImage=\n[Index]\nOnlyOneIndexPage=1\n");
    Write("style.css", "");
    bool loaded = false;
    const CWebPage::TemplateSet a = Loaded(0, 0, &loaded)->GetTemplateSet();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(a.usable);
    EXPECT_EQ(a.indexTemplatePath, Folder() + L"index.html");
    EXPECT_EQ(a.imageTemplatePath, Folder() + L"pages/image.html");
    EXPECT_EQ(a.imageTemplateName, L"image.html");
    EXPECT_TRUE(a.hasFrameHost);
    // An absolute path is kept as it is, while the relative ones above are put behind the
    // templates folder. The name is what follows the last slash.
    EXPECT_EQ(a.frameHostPath, L"/srv/frame.html");
    EXPECT_EQ(a.frameHostName, L"frame.html");
    EXPECT_TRUE(a.noThumbnails && a.cannotRecurse && a.overRideCols && !a.onlyOneIndexPage);
    // OverRideCols=1 sets a single column; set b, without it, keeps 0.
    EXPECT_EQ(a.settings.ImageColumns, 1);
    EXPECT_EQ(a.tableEntry, L"<td>{{ThumbFile}}</td>");
    EXPECT_EQ(a.folderEntry, CWebPage::kDefaultEntry);
    // Two of six entries remain. The empty one, the absolute one and those that climb out of the
    // folder are dropped; img/../../y.gif goes up twice after one step down. In img/..hidden.gif
    // the dots only begin a file name, so it stays.
    EXPECT_EQ(a.requiredFiles, (std::vector<std::wstring>{L"img/x.gif", L"img/..hidden.gif"}));
    EXPECT_EQ(a.pictureBackground, 0xFFFFFFu) << "an empty style sheet is unreadable";

    const CWebPage::TemplateSet b = Loaded(1, 0, &loaded)->GetTemplateSet();
    EXPECT_TRUE(loaded);
    // An Image key with no value counts as no image template.
    EXPECT_FALSE(b.hasImageTemplate);
    EXPECT_FALSE(b.hasFrameHost);
    // OnlyOneIndexPage=1 lifts the row limit, so one index page can take all pictures.
    EXPECT_EQ(b.settings.ImageRows, INT32_MAX);
    EXPECT_EQ(b.settings.ImageColumns, 0);
}

TEST_F(CWebPageTest, ASelectionOutsideItsListOrASetWithoutIndexIsNotLoaded)
{
    Write("a.ini", "[Template]\nIndex=index.html\n");
    Write("b.ini", "[Template]\nImage=image.html\n");
    Write("style.css", "p {}");
    // There are two sets and one style sheet, so 2 and 1 are the first positions past their lists.
    // Set b shows that usable and loaded differ: it has only an image template, is usable, and
    // still does not load.
    const struct {
        int templateSelection, styleSheetSelection;
        bool loaded, usable;
    } cases[] = {
        {0, 0, true, true},   {-1, 0, false, false}, {0, -1, false, false},
        {2, 0, false, false}, {0, 1, false, false},  {1, 0, false, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a value that was never written would
        // fail the check.
        bool loaded = !c.loaded;
        const auto page = Loaded(c.templateSelection, c.styleSheetSelection, &loaded);
        EXPECT_EQ(loaded, c.loaded) << c.templateSelection << "/" << c.styleSheetSelection;
        EXPECT_EQ(page->GetTemplateSet().usable, c.usable) << c.templateSelection << "/" << c.styleSheetSelection;
    }

    fx::TempFolder empty;
    EXPECT_FALSE(CWebPage(registry, nullptr, empty.Wide("")).GetTemplateSet().usable);
}

TEST_F(CWebPageTest, AGalleryGetsTheRequiredFilesTheScriptAndTheStyleSheetsPictures)
{
    Write("set.ini", "[Template]\nIndex=index.html\n[Required Files]\nlogo=img/logo.png\nempty=\n");
    Write("style.css",
          "body { background-image: url(\"img/back.jpg\"); }\n"
          ".out { background-image: url(\"../secret.jpg\"); }\n"
          ".Image {background-image:url(\"img/cell.png\");}\n"
          ".other { background-image: url('img/single.png'); }\n");
    fx::RecordingGalleryClient client;
    const auto page = Loaded(0, 0);
    // The order of these two calls matters, because the recorded copies are compared as one
    // sequence.
    page->CollectRequiredFiles(client);
    page->CollectStyleSheetFiles(client);
    const std::wstring folder = Folder();
    // The required file and the script come first, then the sheet's pictures, then the sheet
    // itself. The .Image picture precedes the body's although it stands later in the sheet. The
    // path that leaves the folder and the address in single quotes are not copied.
    EXPECT_EQ(client.Of(L"CopyFile"), (std::vector<std::wstring>{
                                          folder + L"img/logo.png 1",
                                          folder + L"Quorvandale.js 1",
                                          folder + L"img/cell.png 1",
                                          folder + L"img/back.jpg 1",
                                          folder + L"style.css 1",
                                      }));

    Write("style.css", "");
    // Drops the calls recorded above, so that only those of the empty sheet are compared. Even
    // without content the sheet itself is copied.
    client.calls.clear();
    Loaded(0, 0)->CollectStyleSheetFiles(client);
    EXPECT_EQ(client.Of(L"CopyFile"), (std::vector<std::wstring>{folder + L"style.css 1"}));
}

} // namespace
