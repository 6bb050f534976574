// The program's URL scheme served to real web views (WebKitGTK) under the
// test display: preview pages of folders of the test's own, read through the
// scheme with their thumbnails, checked by a script in the page itself, which
// writes what it found into the page's title.
#include "web/wx/web_scheme_sink.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/webview.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/file_fixtures.h"
#include "base/wx/wait_for.h"
#include "formats/image_loader_registry.h"
#include "formats/png_fixture.h"
#include "platform/text.h"
#include "platform/wx/web_scheme.h"
#include "web/address_policy.h"
#include "web/plug_protocol.h"
#include "web/web.h"
#include "web/wx/web_browser.h"
#include "web/wx/web_browser_module.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;

// Counts the pictures of the page that decoded once everything has loaded.
constexpr const char* kIndexTemplate =
    "<html><head><title>loading</title><script>\n"
    "window.addEventListener('load', function () {\n"
    "  var decoded = 0;\n"
    "  for (var i = 0; i < document.images.length; ++i)\n"
    "    if (document.images[i].complete && document.images[i].naturalWidth > 0) ++decoded;\n"
    "  document.title = 'decoded ' + decoded + ' of ' + document.images.length;\n"
    "});\n"
    "</script></head><body>{{Body}}</body></html>";

// Gives each test a templates folder, the services that point to it and a shown frame for the
// views. Tests make folders of pictures with Photos, and Show turns a loaded page into the title
// its script or markup sets.
class WebSchemeSinkTest : public ::testing::Test {
protected:
    WebSchemeSinkTest()
    {
        fs::create_directories(temp.path / "t");
        fx::WriteText(temp.path / "t" / "a.ini", "[Template]\nIndex=index.html\nImage=image.html\n");
        fx::WriteText(temp.path / "t" / "style.css", "body { }");
        fx::WriteText(temp.path / "t" / "index.html", kIndexTemplate);
        fx::WriteText(temp.path / "t" / "image.html", "<html><body>{{Image}}</body></html>");
        // Has a fixed title and no script, for tests that only ask whether a file is served by its
        // name.
        fx::WriteText(temp.path / "t" / "page.html", "<html><head><title>served</title></head></html>");
        // Both selections are positions in a list; the folder holds one template, a.ini, and one
        // style sheet, so 0 picks them.
        settings.TemplateSelection = 0;
        settings.StyleSheetSelection = 0;
        frame = new wxFrame(nullptr, wxID_ANY, "web views", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
    }
    ~WebSchemeSinkTest() override
    {
        // The wait has to stay in this body: members are destroyed only after it ends, so the
        // registry, the services and the temporary folder still exist while it runs.
        frame->Destroy();
        EXPECT_EQ(QV::WebSchemeCallsOffUiThread(), 0) << "WebKit was called off the UI thread";
        CPlugProtocol::WaitForGenerations();
    }

    // A folder of `count` pictures.
    std::wstring Photos(const std::string& name, int count)
    {
        fs::create_directories(temp.path / name);
        // Each picture is one pixel wider than the one before, so 50 of them run from 40 to 89
        // pixels and no two files are alike.
        for (int i = 0; i < count; ++i)
            fx::WriteBytes(temp.path / name / ("p" + std::to_string(i) + ".png"),
                           fx::BuildPng({.width = 40 + i, .height = 30}));
        return temp.Wide(name);
    }

    // Loads the address and waits for the first title other than `pending`
    // that the page sets.
    static std::string Show(wxWebView& browser, const std::wstring& address, const std::string& pending = "loading")
    {
        // All titles are kept, not just the latest, since a page may set several in turn:
        // "loading", then "decoded 3 of 3". The list starts empty on each call, so a title from an
        // earlier page in the same view does not count.
        std::vector<std::string> titles;
        // Needs a name because Unbind finds a functor by the very object that was bound; a second
        // lambda with the same text would not match.
        const auto record = [&](wxWebViewEvent& event) { titles.push_back(event.GetString().utf8_string()); };
        browser.Bind(wxEVT_WEBVIEW_TITLE_CHANGED, record);
        browser.LoadURL(address);
        const auto shown = [&] { return std::find_if(titles.begin(), titles.end(), [&](const std::string& title) {
                                     return !title.empty() && title != pending;
                                 }); };
        const bool ended = fx::WaitFor([&] { return shown() != titles.end(); });
        // The handler refers to the local list of titles, so it must be taken off the view before
        // this function returns, also after a wait that ran out.
        browser.Unbind(wxEVT_WEBVIEW_TITLE_CHANGED, record);
        EXPECT_TRUE(ended) << "the page never finished";
        // The iterator may be read only when a title was found; otherwise it is the end of the
        // list, and the caller compares an empty string.
        return ended ? *shown() : std::string();
    }

    fx::TempFolder temp;
    std::unique_ptr<ImageLoaderRegistry> registry = std::make_unique<ImageLoaderRegistry>();
    // The callback reads registry and temp at each call, so this stays declared below them and is
    // undone before they are destroyed.
    QV::Seam<std::function<WebPageServices()>>::Scoped services{
        g_WebPageServices, [this] { return WebPageServices{registry.get(), nullptr, nullptr, temp.Wide("t/")}; }};
    CWebSettings settings;
    // A plain pointer, since wxWidgets windows are disposed of through Destroy and not by delete.
    wxFrame* frame = nullptr;
};

TEST_F(WebSchemeSinkTest, ShowsTheIndexOfAFolderWithEveryThumbnailDecoded)
{
    // Columns times rows equals the number of pictures in both cases, 3 x 1 and 10 x 5, so the
    // first index page holds them all. The first name has characters with a meaning of their own
    // in addresses or HTML, such as '%', '#' and '<'; one left unescaped would cost thumbnails.
    const struct {
        const char* name;
        std::string folder;
        int pictures;
        LONG columns, rows;
    } cases[] = {
        {"a folder named with blanks, '&', '\\'' and more", "a b&'c \xC3\xBC<#%>", 3, 3, 1},
        {"50 thumbnails asked for at once", "many", 50, 10, 5},
    };
    wxWebView* browser = QV::CreateWebBrowser(frame);
    for (const auto& c : cases) {
        const std::wstring folder = Photos(c.folder, c.pictures);
        settings.ImageColumns = c.columns;
        settings.ImageRows = c.rows;
        CAddressPolicyPreview policy(settings, *registry, nullptr);
        EXPECT_EQ(Show(*browser, policy.IndexPage(folder, 0, true)),
                  "decoded " + std::to_string(c.pictures) + " of " + std::to_string(c.pictures))
            << c.name;
    }
}

// The preview shows what the written gallery holds: Windows bitmaps and TIFF
// files another program wrote (a web page shows neither itself, but their
// thumbnails are served), and a picture whose name is not UTF-8, whose
// thumbnail's address carries the name's bytes back to the program.
TEST_F(WebSchemeSinkTest, EveryPictureOfTheFolderShowsWhateverItsFormatOrName)
{
    // SaveFile needs a registered handler for the type, and the TIFF one is not there by default.
    wxInitAllImageHandlers();
    fs::create_directories(temp.path / "mixed");
    wxImage picture(48, 32);
    // The factors keep the colours within a byte: 47 * 5 is 235 and 31 * 7 is 217.
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 7), 90);
    const auto save = [&](const std::string& name, wxBitmapType type) {
        EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8((temp.path / "mixed" / name).string()), type)) << name;
    };
    save("bitmap.bmp", wxBITMAP_TYPE_BMP);
    save("photo.bmp", wxBITMAP_TYPE_BMP);
    constexpr int kLzwCompression = 5;
    // Set after both bitmaps are saved, so it applies to the TIFF file alone.
    picture.SetOption(wxIMAGE_OPTION_COMPRESSION, kLzwCompression);
    save("tiff_lzw.tif", wxBITMAP_TYPE_TIFF);
    // A lone E9 byte before the dot is not valid UTF-8, so this file cannot go through save, which
    // converts its path with FromUTF8.
    fx::WriteBytes(temp.path / "mixed" / "caf\xE9.png", fx::BuildPng({.width = 40, .height = 30}));
    fx::WriteBytes(temp.path / "mixed" / "plain.png", fx::BuildPng({.width = 40, .height = 30}));

    wxWebView* browser = QV::CreateWebBrowser(frame);
    settings.ImageColumns = 5;
    settings.ImageRows = 1;
    CAddressPolicyPreview policy(settings, *registry, nullptr);
    EXPECT_EQ(Show(*browser, policy.IndexPage(temp.Wide("mixed"), 0, true)), "decoded 5 of 5");
}

TEST_F(WebSchemeSinkTest, AViewMadeAfterAnotherWasDestroyedStillLoadsTheSchemesPages)
{
    // The second and third rounds matter: by then the view that first used the scheme is gone.
    for (int view = 0; view < 3; ++view) {
        wxWebView* browser = QV::CreateWebBrowser(frame);
        // Nothing is pending here, as page.html carries its final title from the start.
        EXPECT_EQ(Show(*browser, L"QV231:///File?name=page.html", ""), "served") << "view " << view;
        browser->Destroy();
    }
    wxWebView* first = QV::CreateWebBrowser(frame);
    wxWebView* second = QV::CreateWebBrowser(frame);
    // The later view loads first, then the earlier one; were answers tied to a single view, the
    // other would wait in vain for its title.
    EXPECT_EQ(Show(*second, L"QV231:///File?name=page.html", ""), "served") << "two views at once";
    EXPECT_EQ(Show(*first, L"QV231:///File?name=page.html", ""), "served") << "two views at once";
}

} // namespace
