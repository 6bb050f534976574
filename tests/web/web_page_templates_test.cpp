// The program's own template sets: every page they make, for the preview and
// for a written gallery, reads without errors in libxml2's HTML parser, and a
// folder's names stay text in every page and still lead to their files.
#include "web/web_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "folder/folder.h"
#include "folder/test_picture_format.h"
#include "platform/shell_namespace.h"
#include "platform/text.h"
#include "web/address_policy.h"
#include "web/html_page.h"
#include "web/recording_gallery_client.h"
#include "web/test_gallery_policy.h"
#include "web/url_properties.h"
#include "web/web_templates_folder.h"
#include "support/test_labels.h"

namespace {

namespace fx = QV::Test;
using QV::Platform::WideToUtf8;

// Names that HTML, addresses and the token replacement could each mistake.
const std::vector<std::wstring> kNames = {
    L"a<b>.png", L"x & y.png", L"#1.png", L"100%.png", L"two  blanks.png", L"\u00e9t\u00e9 \u6771.png", L"{{Date}}.png",
};

// Where the program finds its template sets in the build tree.
using QV::Test::kTemplates;

// Gives each test a fresh folder, photos, that holds one picture per awkward name and a sub folder
// with one more. The settings object is shared by the pages and the policies of a test, and Loaded
// changes it, so its current template selection is always the one of the last page loaded.
class CWebPageTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes photos and the sub folder in one call, and has to come before the pictures are
        // written into them.
        std::filesystem::create_directories(temp.path / "photos" / "sub folder");
        for (const std::wstring& name : kNames)
            fx::TestPicture({.width = 60, .height = 40}).WriteTo(temp.path / "photos" / WideToUtf8(name));
        fx::TestPicture().WriteTo(temp.path / "photos" / "sub folder" / "inside.png");
        // A grid of 3 by 2 has six cells, fewer than the seven pictures in photos, so one grid of
        // this size cannot show every name.
        settings.ImageColumns = 3;
        settings.ImageRows = 2;
        settings.StyleSheetSelection = 0;
    }

    // A name's position in this list is the number that TemplateSelection takes, so sets[i] is the
    // set that Loaded(i) opens.
    std::vector<std::wstring> Sets() const { return QV::ListTemplateFiles(kTemplates, L".ini"); }

    // Leaves the selection behind in the fixture's settings. A failed load is recorded but does
    // not stop the test, and the page is returned all the same, so callers never get a null
    // pointer. The page works with the fixture's registry and must not outlive it.
    std::unique_ptr<CWebPage> Loaded(int selection)
    {
        auto page = std::make_unique<CWebPage>(*registry, nullptr, kTemplates);
        settings.TemplateSelection = selection;
        EXPECT_TRUE(page->Load(settings)) << selection;
        return page;
    }

    // Prints the parser's own complaints next to the page's label, because the loops below check
    // many pages and a bare failure would not tell which one is meant.
    static void ExpectClean(const fx::ParsedPage& parsed, const std::string& what)
    {
        EXPECT_TRUE(parsed.errors.empty()) << what << ": " << ::testing::PrintToString(parsed.errors);
    }

    fx::TempFolder temp;
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeTestPictureRegistry();
    CWebSettings settings;
};

TEST(ParseHtml, ReportsWhatTheParserComplainsOf)
{
    // So that a clean parse below means something.
    EXPECT_FALSE(fx::ParseHtml(L"<html><body><a href='?a=1&b=2'>x</a></body></html>").errors.empty());
    // The nav element came with HTML5 and is expected to be reported as unknown, so a template
    // that used such an element would fail the page tests below.
    EXPECT_FALSE(fx::ParseHtml(L"<html><body><nav>x</nav></body></html>").errors.empty());
    const fx::ParsedPage clean = fx::ParseHtml(L"<html><body><a href='?a=1&amp;b=2'>a &lt;b&gt;</a></body></html>");
    EXPECT_TRUE(clean.errors.empty());
    // Links come back with their entities decoded: &amp; in the markup is a plain & here. The
    // tests below can therefore compare links and texts with the real names.
    EXPECT_EQ(clean.links, (std::vector<std::wstring>{L"?a=1&b=2"}));
    EXPECT_TRUE(clean.HasText(L"a <b>"));
}

TEST_F(CWebPageTemplatesTest, TheProgramShipsItsSetsStyleSheetsAndScript)
{
    const std::vector<std::wstring> sets = Sets();
    ASSERT_GE(sets.size(), 7u) << "the default selection is the seventh set";
    // The selection counts from zero, so the seventh set has number 6. The size check above is an
    // ASSERT because this line indexes the list, and a set added earlier in the order would shift
    // the default to another name.
    EXPECT_EQ(sets[static_cast<std::size_t>(CWebSettings().TemplateSelection)], L"Thumbnails.ini");
    const std::vector<std::wstring> styles = QV::ListTemplateFiles(kTemplates, L".css");
    ASSERT_GE(styles.size(), 2u);
    EXPECT_EQ(styles[static_cast<std::size_t>(CWebSettings().StyleSheetSelection)], L"Light.css");
    std::wstring script;
    ASSERT_TRUE(QV::ReadTextFile(kTemplates + CWebPage::kScriptFile, script));
    EXPECT_NE(script.find(L"function QuorvandaleStartSlideShow(delay)"), std::wstring::npos);
    int frameHosts = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const CWebPage::TemplateSet set = Loaded(static_cast<int>(i))->GetTemplateSet();
        EXPECT_TRUE(set.usable) << WideToUtf8(sets[i]);
        frameHosts += set.hasFrameHost ? 1 : 0;
        // A path that is empty or cannot be read is passed over, since a set may do without an
        // image template or a frame host.
        for (const std::wstring& path : {set.indexTemplatePath, set.imageTemplatePath, set.frameHostPath}) {
            std::wstring text;
            if (!path.empty() && QV::ReadTextFile(path, text)) {
                EXPECT_NE(text.find(L"charset=utf-8"), std::wstring::npos) << WideToUtf8(path);
            }
        }
    }
    EXPECT_GE(frameHosts, 1);
    // SetUp chose style sheet 0 and Loaded replaces only the template selection, so the default
    // sheet has to be put back before the page is loaded.
    settings.StyleSheetSelection = CWebSettings().StyleSheetSelection;
    EXPECT_EQ(Loaded(6)->GetTemplateSet().pictureBackground, 0xFFFFFFu);
}

QV_TEST_STARTS_THREADS(CWebPageTemplatesTest, EveryPreviewPageParsesAndItsNamesStayTextAndLink);

// For each set, renders the index pages and, where the set has them, one image page per name, then
// parses them all. The names that links lead to are gathered over all pages of the set, so a
// picture need be reached from only one of them.
TEST_F(CWebPageTemplatesTest, EveryPreviewPageParsesAndItsNamesStayTextAndLink)
{
    const std::wstring photos = temp.Wide("photos");
    CAddressPolicyPreview policy(settings, *registry, nullptr);
    const std::vector<std::wstring> sets = Sets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const std::unique_ptr<CWebPage> page = Loaded(static_cast<int>(i));
        const std::string set = WideToUtf8(sets[i]);
        std::vector<std::pair<std::string, std::wstring>> pages;
        for (int number : {-1, 0, 1}) {
            std::wstring text;
            EXPECT_TRUE(page->RenderIndexPage(policy, photos, number, text)) << set << " " << number;
            pages.emplace_back(set + " index " + std::to_string(number), text);
        }
        // A set without image pages links the pictures themselves.
        const bool imagePages = page->GetTemplateSet().hasImageTemplate;
        for (const std::wstring& name : kNames) {
            std::wstring text;
            if (!imagePages)
                continue;
            EXPECT_TRUE(page->RenderImagePage(policy, photos, name, 0, text)) << set << " " << WideToUtf8(name);
            pages.emplace_back(set + " image " + WideToUtf8(name), text);
        }
        // A picture may be linked several times, as thumbnail and as image. The set folds these
        // together, so the count checked below is 0 or 1.
        std::set<std::wstring> linked;
        for (const auto& [what, text] : pages) {
            const fx::ParsedPage parsed = fx::ParseHtml(text);
            ExpectClean(parsed, what);
            // One of the pictures is itself called {{Date}}.png, so this also demands that its
            // braces are not written raw into the page, while the parsed text must still give the
            // name back.
            EXPECT_EQ(text.find(L"{{"), std::wstring::npos) << what << ": a token is left";
            for (const std::wstring& link : parsed.links) {
                // The part after the question mark is taken apart as properties, and the decoded
                // name must equal the file name exactly. A # or % left unescaped in the address
                // would cut or change it.
                if (link.starts_with(L"QV231:///Image?") || link.starts_with(L"QV231:///Thumbnail?")) {
                    CURLProperties query;
                    query.FromString(link.substr(link.find(L'?') + 1));
                    std::wstring name, folder;
                    EXPECT_TRUE(query.ReadString(L"Name", name) && query.ReadString(L"loc", folder)) << what;
                    EXPECT_EQ(folder, photos) << what;
                    linked.insert(name);
                } else if (link.starts_with(L"file:")) {
                    const std::vector<std::wstring> files = QV::Platform::NamesOfUriList(WideToUtf8(link));
                    // An ASSERT, because the lines below use the first entry of the list.
                    ASSERT_EQ(files.size(), 1u) << what << " " << WideToUtf8(link);
                    EXPECT_TRUE(std::filesystem::exists(WideToUtf8(files.front()))) << what << " " << WideToUtf8(link);
                    // Cuts off the folder and the separator after it: with photos as /t/photos,
                    // nine characters, the path /t/photos/#1.png is cut at 10 and leaves #1.png.
                    linked.insert(files.front().substr(photos.size() + 1));
                }
            }
        }
        for (const std::wstring& name : kNames)
            EXPECT_EQ(linked.count(name), 1u) << set << ": nothing leads to " << WideToUtf8(name);
        // The image pages show the names as text.
        for (const std::wstring& name : imagePages ? kNames : std::vector<std::wstring>()) {
            std::wstring text;
            page->RenderImagePage(policy, photos, name, 0, text);
            const fx::ParsedPage parsed = fx::ParseHtml(text);
            const bool shown = std::any_of(parsed.texts.begin(), parsed.texts.end(),
                                           [&](const std::wstring& t) { return t.find(name) != std::wstring::npos; });
            EXPECT_TRUE(shown) << set << ": " << WideToUtf8(name) << " is not shown as text";
        }
    }
}

QV_TEST_STARTS_THREADS(CWebPageTemplatesTest, EveryWrittenPageParses);

// Writes a gallery with each set, once with and once without AuxFolder. The recording client keeps
// the pages in memory, so they can be parsed without reading a gallery back from disk.
TEST_F(CWebPageTemplatesTest, EveryWrittenPageParses)
{
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    ASSERT_TRUE(folder->OpenPath(temp.Wide("photos")));
    const std::vector<std::wstring> sets = Sets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        for (const bool auxFolder : {false, true}) {
            const std::unique_ptr<CWebPage> page = Loaded(static_cast<int>(i));
            fx::TestGalleryPolicy policy(settings, *registry, nullptr);
            policy.AuxFolder = auxFolder;
            policy.DisableRightClick = true;
            fx::RecordingGalleryClient client;
            client.enterFolder = [&](const std::wstring&, const std::wstring&, QV::IStatus&) { return true; };
            client.calls.clear();
            fx::RecordingStatus status;
            // The policy is told about the frame host from the loaded set, which has to happen
            // before WriteGallery uses the policy.
            policy.m_hasFrameHost = page->GetTemplateSet().hasFrameHost;
            EXPECT_TRUE(page->WriteGallery(*folder, client, policy, status)) << WideToUtf8(sets[i]);
            // Without image pages the writer is handed only the pictures to copy.
            const bool imagePages = page->GetTemplateSet().hasImageTemplate;
            // With image pages there must be at least 7 + 1 = 8 pages, one per picture and an
            // index; without them one page is enough.
            EXPECT_GE(client.pages.size(), (imagePages ? kNames.size() : 0) + 1) << WideToUtf8(sets[i]);
            // This count is exact: 7 or 0. The picture in the sub folder is not among the copies.
            EXPECT_EQ(client.Of(L"CopyPicture").size(), imagePages ? 0 : kNames.size()) << WideToUtf8(sets[i]);
            for (const auto& [key, text] : client.pages) {
                const std::string what = WideToUtf8(sets[i]) + (auxFolder ? " aux " : " ") + WideToUtf8(key);
                ExpectClean(fx::ParseHtml(text), what);
                EXPECT_EQ(text.find(L"{{"), std::wstring::npos) << what << ": a token is left";
                // DisableRightClick was switched on above, so each written page with a closing
                // head tag must mention it. Texts without a head are only parsed and searched for
                // tokens.
                if (text.find(L"</head>") != std::wstring::npos) {
                    EXPECT_NE(text.find(L"disable_right_click"), std::wstring::npos) << what;
                }
            }
        }
    }
}

} // namespace
