// The pages a CWebPage builds from a template set of the test's own, whose
// templates show each token's value between markers, through the preview's
// address policy over folders of test pictures.
#include "web/web_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "base/xml_escape.h"
#include "folder/folder.h"
#include "folder/folder_sort.h"
#include "folder/test_picture_format.h"
#include "folder/thumbnail_cache.h"
#include "formats/load_any.h"
#include "platform/text.h"
#include "web/address_policy.h"
#include "web/recording_gallery_client.h"
#include "support/test_labels.h"

namespace {

namespace fx = QV::Test;
using QV::Platform::WideToUtf8;

// The bars let an assertion match a value together with its neighbours, so that a right value in
// the wrong place is not accepted.
constexpr const char* kEntry =
    "<td>{{ThumbTitle}}|{{Image}}|{{ThumbFile}}|{{PercWidth}}|{{ThumbAlt}}|{{ThumbWidth}}x{{ThumbHeight}}</td>";

// The preview's policy, listing every item of a folder by name whatever the
// settings say.
class ListEveryItem : public CAddressPolicyPreview {
public:
    using CAddressPolicyPreview::CAddressPolicyPreview;
    // Ignores the flag and sorts a copy of the list, so sub-folders and text files stay in and
    // page contents and neighbours follow from the names alone.
    std::vector<QV::RefPtr<QV::FolderItem>> Items(QV::Folder& folder, bool) override
    {
        auto items = folder.CopyItems();
        folder.Sort(items, QV::ArrangeByName, true);
        return items;
    }
};

// Gives each test a temporary folder with template sets in "t" and pictures in "photos", and one
// settings object that the pages and the policy share. Tests change the settings first and then
// ask Page for a new page, which loads them.
class CWebPagePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(temp.path / "t");
        std::filesystem::create_directories(temp.path / "photos");
        // A set is chosen by its place among the .ini files in name order: a is 0, b is 1, c is 2,
        // and a d.ini added by a test becomes 3.
        Template("a.ini", std::string("[Template]\nIndex=index.html\nImage=image.html\n[Index]\nTableEntry=") + kEntry +
                              "\nFolderEntry=<td>folder {{ThumbTitle}}|{{Image}}</td>\n");
        Template("b.ini", "[Template]\nIndex=index.html\nImage=image.html\n[Index]\nFrameHost=frame.html\n"
                          "OnlyOneIndexPage=1\nNoThumbnails=1\n");
        // Neither file is ever written, which makes this the set whose templates cannot be read.
        Template("c.ini", "[Template]\nIndex=missing.html\nImage=missing.html\n");
        // The colour is written red, green, blue, while a COLORREF keeps red in its lowest byte,
        // so #102030 turns up in the thumbnail addresses as 0x302010.
        Template("style.css", ".Image { image-background-color: #102030; }");
        Template("index.html", "BACK[[{{Back}}]]NEXT[[{{Next}}]]NAV[[{{Navigation}}]]CTX[[{{Context}}]]FIRST[[{{First}}]]"
                               "BODY[[{{Body}}]]");
        Template("image.html", "HEADER[[{{Header}}]]ALT[[{{ThumbAlt}}]]IMAGE[[{{Image}}]]TITLE[[{{ImageTitle}}]]"
                               "BACK[[{{Back}}]]NEXT[[{{Next}}]]UP[[{{Up}}]]BT[[{{BackThumbnail}}]]CTX[[{{Context}}]]");
        Template("frame.html", "FRAME[{{Template}}][{{First}}]");
        // Two columns by two rows put four items on an index page; the expected page numbers in
        // the tests rest on this.
        settings.ImageColumns = 2;
        settings.ImageRows = 2;
        settings.TemplateSelection = 0;
        settings.StyleSheetSelection = 0;
    }

    void Template(const std::string& name, const std::string& text) { fx::WriteText(temp.path / "t" / name, text); }
    void Picture(const std::string& name, fx::TestPicture picture = {}) { picture.WriteTo(temp.path / "photos" / name); }
    std::wstring Photos() const { return temp.Wide("photos"); }

    // A page loaded with set `selection` and the test's settings.
    std::unique_ptr<CWebPage> Page(int selection)
    {
        // A test that wants titles from a thumbnail cache has to set the cache member before this
        // call.
        auto page = std::make_unique<CWebPage>(*registry, cache, temp.Wide("t/"));
        // This changes the shared settings for the rest of the test, not just for the page being
        // made.
        settings.TemplateSelection = selection;
        settings.StyleSheetSelection = 0;
        page->Load(settings);
        return page;
    }

    // The text between "<marker>[[" and the next "]]".
    static std::wstring Between(const std::wstring& page, const std::wstring& marker)
    {
        const std::size_t start = page.find(marker + L"[[");
        // A missing marker gives a text such as "(no NAV)", so it cannot be mistaken for a token
        // that was replaced by nothing.
        if (start == std::wstring::npos)
            return L"(no " + marker + L")";
        const std::size_t from = start + marker.size() + 2;
        const std::size_t end = page.find(L"]]", from);
        // The value ends at the first "]]", so it must not contain one itself. If there is none,
        // end is npos and the whole rest of the page is returned.
        return page.substr(from, end - from);
    }

    static int Count(const std::wstring& text, const std::wstring& what)
    {
        int count = 0;
        // The search moves on by one character, not by the length of the pattern; the patterns in
        // use cannot overlap themselves, so each hit is counted once.
        for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    fx::TempFolder temp;
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeTestPictureRegistry();
    // Null unless a test provides a cache; the pages then work from the files alone.
    QV::ThumbnailCache* cache = nullptr;
    CWebSettings settings;
    // Has to stay below settings and registry, as members are built in this order and the policy
    // is given both.
    CAddressPolicyPreview policy{settings, *registry, nullptr};
};

TEST_F(CWebPagePagesTest, IndexPagesLayTheItemsOutInTheGrid)
{
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        Picture(name);
    const std::wstring photos = Photos();
    // Addresses asked for with true are the ones expected in index pages; the image pages further
    // down are compared with addresses asked for with false. Both go into a page XML-escaped.
    const auto address = [&](int page) { return QV::XmlEscape(policy.IndexPage(photos, page, true)); };
    // Five pictures make pages of 4 and 1 at 2 x 2, and a single page with rows of 3 and 2 at 3 x
    // 2. The cell width is 100 divided by the columns in whole numbers, so three columns give 33%.
    const struct {
        const char* name;
        LONG columns;
        int page;
        int cells, rows;
        const wchar_t* width;
        // The page numbers behind BACK and NEXT. They wrap round: on the first of two pages both
        // lead to page 1. Past the end, back is simply one less and next is 0, which must hold for
        // INT32_MAX too, where adding one or multiplying by the page size would overflow an int.
        int back, next;
        bool navigation;
    } cases[] = {
        {"2 x 2, first of two pages", 2, 0, 4, 2, L"50%", 1, 1, true},
        {"2 x 2, the last page's open row", 2, 1, 1, 1, L"50%", 0, 0, true},
        {"3 x 2, one page", 3, 0, 5, 2, L"33%", 0, 0, false},
        {"2 x 2, a page past the last", 2, 5, 0, 0, L"50%", 4, 0, true},
        {"2 x 2, a page far past the last", 2, INT32_MAX, 0, 0, L"50%", INT32_MAX - 1, 0, true},
    };
    for (const auto& c : cases) {
        settings.ImageColumns = c.columns;
        std::wstring text;
        ASSERT_TRUE(Page(0)->RenderIndexPage(policy, photos, c.page, text)) << c.name;
        const std::wstring body = Between(text, L"BODY");
        EXPECT_EQ(Count(body, L"<td>"), c.cells) << c.name;
        EXPECT_EQ(Count(body, L"<TR>\n"), c.rows) << c.name;
        EXPECT_EQ(Count(body, L"</TR>"), c.rows) << c.name << ": every row is closed";
        // A page past the last has no cells and therefore no width to look for.
        if (c.cells > 0) {
            EXPECT_NE(body.find(std::wstring(L"|") + c.width + L"|"), std::wstring::npos) << c.name;
        }
        EXPECT_EQ(Between(text, L"BACK"), address(c.back)) << c.name;
        EXPECT_EQ(Between(text, L"NEXT"), address(c.next)) << c.name;
        EXPECT_EQ(!Between(text, L"NAV").empty(), c.navigation) << c.name;
    }

    settings.ImageColumns = 2;
    std::wstring first;
    ASSERT_TRUE(Page(0)->RenderIndexPage(policy, photos, 0, first));
    // The navigation does not wrap as BACK and NEXT do: the first page offers only Next, the last
    // only Prev, and the current page is a bold number without a link.
    EXPECT_EQ(Between(first, L"NAV"), L"<b>1</b>&nbsp;<a href=\"" + address(1) + L"\" target=\"_self\">2</a>\n<a href=\"" +
                                          address(1) + L"\" target=\"_self\">[Next &gt;&gt;]</a>\n");
    EXPECT_TRUE(Between(first, L"BODY").ends_with(L"</td>\n</TR></TABLE>\n"));
    std::wstring second;
    ASSERT_TRUE(Page(0)->RenderIndexPage(policy, photos, 1, second));
    EXPECT_EQ(Between(second, L"NAV"), L"<a href=\"" + address(0) + L"\" target=\"_self\">[&lt;&lt; Prev]</a>&nbsp;\n"
                                       L"<a href=\"" + address(0) + L"\" target=\"_self\">1</a>\n<b>2</b>&nbsp;");
    EXPECT_TRUE(Between(second, L"BODY").ends_with(L"</td>\n</TR></TABLE>\n")) << "the open row is closed";
    // FIRST names the first picture of the whole folder, not of the page shown, which holds only
    // e.png.
    EXPECT_EQ(Between(second, L"FIRST"), QV::XmlEscape(policy.ImagePage(photos, L"a.png", true)));
    // The bread crumbs go in as the policy returns them, without the escaping that plain addresses
    // get.
    EXPECT_EQ(Between(second, L"CTX"), policy.BreadCrumbs(photos, true));
    // Page -1 without a frame host is the first page.
    std::wstring entry;
    ASSERT_TRUE(Page(0)->RenderIndexPage(policy, photos, -1, entry));
    EXPECT_EQ(entry, first);
}

TEST_F(CWebPagePagesTest, ACellShowsItsItemsLinksPictureAndTexts)
{
    // 300 x 150 shrinks by a third of its width ratio, 100 / 300, to 100 x 50, the size at the end
    // of its cell.
    Picture("a b.png", {.width = 300, .height = 150});
    std::filesystem::create_directory(temp.path / "photos" / "sub");
    fx::WriteText(temp.path / "photos" / "notes.txt", "not a picture");
    const std::wstring photos = Photos();
    ListEveryItem everything{settings, *registry, nullptr};
    std::wstring text;
    ASSERT_TRUE(Page(0)->RenderIndexPage(everything, photos, 0, text));
    const std::wstring body = Between(text, L"BODY");
    const auto escaped = [](const std::wstring& address) { return QV::XmlEscape(address); };
    // The thumbnail fits the settings' 100 x 100 box.
    EXPECT_NE(body.find(L"<td>a b.png|" + escaped(everything.ImagePage(photos, L"a b.png", true)) + L"|" +
                        escaped(everything.Thumbnail(photos, L"a b.png", 0x302010, true)) + L"|50%|a b.png|100x50</td>"),
              std::wstring::npos)
        << WideToUtf8(body);
    // A file no web page shows links to the file itself, with a drawn 32 x 32 picture.
    EXPECT_NE(body.find(L"<td>notes.txt|" + escaped(everything.File(photos, L"notes.txt", true)) + L"|"),
              std::wstring::npos);
    EXPECT_NE(body.find(L"|notes.txt|32x32</td>"), std::wstring::npos);
    // A sub-folder is laid out with the set's FolderEntry and not its TableEntry, hence the word
    // "folder" before the name.
    EXPECT_NE(body.find(L"<td>folder sub|" + escaped(everything.FolderPage(photos, L"sub", true)) + L"</td>"),
              std::wstring::npos);
}

TEST_F(CWebPagePagesTest, OneIndexPageHoldsEveryItemWhenTheSetSaysSo)
{
    for (int i = 0; i < 100; ++i)
        Picture("p" + std::to_string(100 + i) + ".png", {.width = 4, .height = 4});
    settings.ImageColumns = 4;
    std::wstring text;
    // Replaces set b by one without a frame host and without NoThumbnails, so that the single
    // index page is the only special thing about it.
    Template("b.ini", "[Template]\nIndex=index.html\nImage=image.html\n[Index]\nOnlyOneIndexPage=1\n");
    ASSERT_TRUE(Page(1)->RenderIndexPage(policy, Photos(), 0, text));
    const std::wstring body = Between(text, L"BODY");
    // Two rows of four would hold 8 pictures; with one index page the row setting no longer limits
    // it, and 100 / 4 gives 25 rows.
    EXPECT_EQ(Count(body, L"<TR>\n"), 25);
    // This set has no TableEntry, so the cells come from the page's own markup, which puts two
    // blanks before href.
    EXPECT_EQ(Count(body, L"<A  href="), 100);
    EXPECT_EQ(Between(text, L"NAV"), L"");
}

TEST_F(CWebPagePagesTest, ImagePagesShowThePictureItsNeighboursAndTheWayUp)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Picture(name);
    fx::WriteText(temp.path / "photos" / "notes.txt", "not a picture");
    const std::wstring photos = Photos();
    ListEveryItem everything{settings, *registry, nullptr};
    const auto image = [&](const wchar_t* name) { return QV::XmlEscape(everything.ImagePage(photos, name, false)); };
    const auto thumbnail = [&](const wchar_t* name) {
        return QV::XmlEscape(everything.Thumbnail(photos, name, 0x302010, false));
    };
    // Neighbours wrap round, so a.png has c.png behind it. "C.PNG" finds c.png whatever the case,
    // and the addresses then use the file's real name. In name order notes.txt follows c.png, and
    // the next web picture after it is a.png again.
    const struct {
        const wchar_t* name;
        const wchar_t* back;
        const wchar_t* next;
        std::wstring picture;
    } cases[] = {
        {L"a.png", L"c.png", L"b.png", QV::XmlEscape(everything.File(photos, L"a.png", false))},
        {L"C.PNG", L"b.png", L"a.png", QV::XmlEscape(everything.File(photos, L"c.png", false))},
        // Not a web picture: its drawn thumbnail; its neighbours are the web pictures around it.
        {L"notes.txt", L"c.png", L"a.png", thumbnail(L"notes.txt")},
    };
    for (const auto& c : cases) {
        std::wstring text;
        // The 1 is the index page the image page should lead back to. It is passed on to UP
        // unchecked: these four items all fit on page 0.
        ASSERT_TRUE(Page(0)->RenderImagePage(everything, photos, c.name, 1, text)) << WideToUtf8(c.name);
        EXPECT_EQ(Between(text, L"IMAGE"), L"<img border=0 src=\"" + c.picture + L"\">") << WideToUtf8(c.name);
        EXPECT_EQ(Between(text, L"BACK"), image(c.back)) << WideToUtf8(c.name);
        EXPECT_EQ(Between(text, L"NEXT"), image(c.next)) << WideToUtf8(c.name);
        EXPECT_EQ(Between(text, L"BT"), L"<IMG border=0 src=\"" + thumbnail(c.back) + L"\" ALT=\"Back\">");
        EXPECT_EQ(Between(text, L"UP"), QV::XmlEscape(everything.IndexPage(photos, 1, false)));
    }

    std::filesystem::remove(temp.path / "photos" / "b.png");
    std::filesystem::remove(temp.path / "photos" / "c.png");
    std::wstring only;
    ASSERT_TRUE(Page(0)->RenderImagePage(policy, photos, L"a.png", 0, only));
    EXPECT_EQ(Between(only, L"BACK"), image(L"a.png")) << "the only web picture is its own neighbour";
    EXPECT_EQ(Between(only, L"NEXT"), image(L"a.png"));
    std::wstring missing = L"kept";
    EXPECT_FALSE(Page(0)->RenderImagePage(policy, photos, L"gone.png", 0, missing));
}

QV_TEST_STARTS_THREADS(CWebPagePagesTest, TheAlternativeTextIsTheTitleOrTheNameEscapedOnce);

TEST_F(CWebPagePagesTest, TheAlternativeTextIsTheTitleOrTheNameEscapedOnce)
{
    Picture("plain & simple.png");
    Picture("titled.png");
    // The title comes with the thumbnail from the cache, as a photo's headline would.
    QV::ThumbnailCache thumbnails(temp.Wide("cache.DB3"));
    {
        // The item is filled by hand and stored under the picture's path. The test picture is
        // written without a title, so "A & B" can only reach a page through the cache.
        QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
        ASSERT_TRUE(item->InitFromPath(temp.Wide("photos/titled.png")));
        item->m_image->Create(10, 10, QV::PixelFormat24);
        item->m_image->Title = L"A & B";
        item->SetFlags(0, QV::FolderItem::Image);
        thumbnails.Store(*item);
    }
    // Points to a local object, so no page that uses it may outlive this test; the pages below are
    // temporaries.
    cache = &thumbnails;
    const std::wstring photos = Photos();
    // The ampersand must become "&amp;" exactly once; "&amp;amp;" would mean that two steps had
    // escaped the same text. Without a title the file name takes its place in both tokens.
    const struct {
        const wchar_t* name;
        const wchar_t* alternative;
        const wchar_t* header;
    } cases[] = {
        {L"plain & simple.png", L"plain &amp; simple.png", L"plain &amp; simple.png"},
        {L"titled.png", L"A &amp; B", L"A &amp; B"},
    };
    for (const auto& c : cases) {
        std::wstring text;
        ASSERT_TRUE(Page(0)->RenderImagePage(policy, photos, c.name, 0, text));
        EXPECT_EQ(Between(text, L"ALT"), c.alternative) << WideToUtf8(c.name);
        EXPECT_EQ(Between(text, L"HEADER"), c.header) << WideToUtf8(c.name);
    }
    std::wstring index;
    ASSERT_TRUE(Page(0)->RenderIndexPage(policy, photos, 0, index));
    // The bars on both sides pick out ThumbAlt, since ThumbTitle stands directly after "<td>".
    EXPECT_NE(index.find(L"|A &amp; B|"), std::wstring::npos) << WideToUtf8(index);
}

// Quote marks of a name or a description stay what they are, as entities;
// the alternative text is the name escaped once more, as ever.
TEST_F(CWebPagePagesTest, CaptionsAndDescriptionsKeepTheirQuoteMarks)
{
    // Double quotes in a file name need a file system that allows them, which Windows does not.
    const std::string name = "Caf\xC3\xA9 \"quoted\" it's.png";
    Picture(name);
    QV::ThumbnailCache thumbnails(temp.Wide("cache.DB3"));
    {
        QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
        ASSERT_TRUE(item->InitFromPath(temp.Wide("photos/" + name)));
        item->m_image->Create(10, 10, QV::PixelFormat24);
        // The line break is a carriage return plus a line feed, and the pair has to become a
        // single "<br>".
        item->m_image->Description = L"She said \"hi\"\r\nand 'bye'";
        item->SetFlags(0, QV::FolderItem::Image);
        thumbnails.Store(*item);
    }
    cache = &thumbnails;
    Template("d.ini", "[Template]\nIndex=index.html\nImage=quotes.html\n[Index]\nTableEntry=<td>TEXT[[{{ThumbText}}]]</td>\n");
    Template("quotes.html", "DESC[[{{Description}}]]");
    settings.Annotations = QV::CArrayDWORD{11};
    const std::wstring photos = Photos();
    const std::wstring caption = L"Caf\u00E9 &quot;quoted&quot; it&#39;s";

    std::wstring index;
    ASSERT_TRUE(Page(3)->RenderIndexPage(policy, photos, 0, index));
    // Only the start is compared, because ThumbText may go on after the caption.
    EXPECT_TRUE(Between(index, L"TEXT").starts_with(caption)) << WideToUtf8(index);
    std::wstring image;
    ASSERT_TRUE(Page(3)->RenderImagePage(policy, photos, QV::Platform::Utf8ToWide(name), 0, image));
    EXPECT_EQ(Between(image, L"DESC"), L"She said &quot;hi&quot;<br>and &#39;bye&#39;");

    // What the gallery writer is handed holds the same caption.
    fx::RecordingGalleryClient client;
    fx::RecordingStatus status;
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    ASSERT_TRUE(folder->OpenPath(photos));
    ASSERT_TRUE(Page(3)->WriteGallery(*folder, client, policy, status));
    // The recording client keeps index pages under the folder and page number and image pages
    // under the folder and file name, so "|0" is the first index page.
    EXPECT_TRUE(Between(client.pages[photos + L"|0"], L"TEXT").starts_with(caption)) << WideToUtf8(client.pages[photos + L"|0"]);
}

QV_TEST_STARTS_THREADS(CWebPagePagesTest, CaptionsAndDescriptionsKeepTheirQuoteMarks);

TEST_F(CWebPagePagesTest, FoldersAndTemplatesThatAreMissing)
{
    Picture("a.png");
    // The angle brackets in the path show that the message escapes it before putting it into HTML.
    const std::wstring missing = temp.Wide("gone/<x>");
    std::wstring text;
    EXPECT_FALSE(Page(0)->RenderIndexPage(policy, missing, 0, text));
    // The call fails but still fills the text, so a caller has a page to show along with the false
    // result.
    EXPECT_EQ(text, L"<HTML><BODY>Page " + QV::XmlEscape(missing) + L" not found.</BODY></HTML>");
    // Cleared so that the same message below can only come from the second call.
    text.clear();
    EXPECT_FALSE(Page(0)->RenderImagePage(policy, missing, L"a.png", 0, text));
    EXPECT_EQ(text, L"<HTML><BODY>Page " + QV::XmlEscape(missing) + L" not found.</BODY></HTML>");
    std::wstring templatePage = L"{{Home}}";
    EXPECT_FALSE(Page(0)->RenderTemplatePage(templatePage, missing, policy));
    QV::Image picture;
    CLoadAny loader(*registry);
    EXPECT_FALSE(Page(0)->MakeThumbnail(loader, policy, missing, L"a.png", picture, 0));

    // An image page of a folder whose list is empty: string 333.
    std::filesystem::create_directory(temp.path / "empty");
    QV::RefPtr<QV::Folder> empty(new QV::RefObj<QV::Folder>());
    ASSERT_TRUE(empty->OpenPath(temp.Wide("empty")));
    // The folder itself opens; it is the empty item list passed in that keeps the picture from
    // being found.
    EXPECT_FALSE(Page(0)->BuildImagePage(*empty, {}, policy, L"a.png", 0, text));
    EXPECT_EQ(text, L"<HTML><BODY>Page " + temp.Wide("empty") + L" not found.</BODY></HTML>");

    // Templates that cannot be read: no index page; the image page keeps its text.
    EXPECT_FALSE(Page(2)->RenderIndexPage(policy, Photos(), 0, text));
    std::wstring kept = L"kept";
    EXPECT_TRUE(Page(2)->RenderImagePage(policy, Photos(), L"a.png", 0, kept));
    EXPECT_EQ(kept, L"kept");
    // A set that is not usable shows an empty page.
    settings.StyleSheetSelection = -1;
    // Built by hand because Page would set the style sheet selection back to 0 before loading.
    auto unusable = std::make_unique<CWebPage>(*registry, nullptr, temp.Wide("t/"));
    // A copy takes the unusable template selection, so the shared settings do not change for it.
    CWebSettings none = settings;
    none.TemplateSelection = -1;
    unusable->Load(none);
    std::wstring blank;
    EXPECT_TRUE(unusable->RenderImagePage(policy, Photos(), L"a.png", 0, blank));
    EXPECT_EQ(blank, L"<HTML><BODY></BODY></HTML>");
}

TEST_F(CWebPagePagesTest, AFrameHostFramesTheFirstIndexPage)
{
    Picture("a.png");
    std::wstring text;
    // Page -1 asks for the entry page. Set b names a frame host, so frame.html is filled in, with
    // Template leading to index page 0, where set a would have shown that page directly.
    ASSERT_TRUE(Page(1)->RenderIndexPage(policy, Photos(), -1, text));
    EXPECT_EQ(text, L"FRAME[" + QV::XmlEscape(policy.IndexPage(Photos(), 0, true)) + L"][" +
                        QV::XmlEscape(policy.ImagePage(Photos(), L"a.png", true)) + L"]");
    // The string is both template and result: tokens are replaced in place. "Thumb Width" with a
    // blank is a token of its own and not the ThumbWidth of a cell.
    std::wstring templatePage = L"{{Template}}|{{First}}|{{Delay}}|{{ImageBorderWidth}}|{{Thumb Width}}|{{StyleSheet}}";
    ASSERT_TRUE(Page(1)->RenderTemplatePage(templatePage, Photos(), policy));
    EXPECT_EQ(templatePage, QV::XmlEscape(policy.IndexPage(Photos(), 0, true)) + L"|" +
                                QV::XmlEscape(policy.ImagePage(Photos(), L"a.png", true)) + L"|2000|0|150|" +
                                QV::XmlEscape(policy.AuxiliaryFile(L"style.css", true)));
}

QV_TEST_STARTS_THREADS(CWebPagePagesTest, ThumbnailPicturesCarryTheBackground);

TEST_F(CWebPagePagesTest, ThumbnailPicturesCarryTheBackground)
{
    Picture("a.png", {.width = 40, .height = 20, .shade = 0x50});
    fx::WriteText(temp.path / "photos" / "notes.txt", "not a picture");
    std::filesystem::create_directory(temp.path / "photos" / "sub");
    Picture("sub/inside.png", {.width = 40, .height = 30});
    CLoadAny loader(*registry);
    ListEveryItem every{settings, *registry, nullptr};
    // The lowest byte is red, so this is red 0x56, green 0x34 and blue 0x12.
    const COLORREF background = 0x00123456;
    // A picture smaller than the thumbnail box is not enlarged, so a.png keeps its 40 x 20.
    const struct {
        const wchar_t* name;
        int width, height;
    } cases[] = {
        {L"a.png", 40, 20},
        {L"notes.txt", 32, 32},
        // The folder's preview of its first picture beside the icon.
        {L"sub", 60, 40},
    };
    for (const auto& c : cases) {
        QV::Image picture;
        ASSERT_TRUE(Page(0)->MakeThumbnail(loader, every, Photos(), c.name, picture, background)) << WideToUtf8(c.name);
        ASSERT_EQ(picture.Pages.size(), 1u);
        const QV::Page& page = picture.Pages.front();
        EXPECT_EQ(page.GetWidth(), c.width) << WideToUtf8(c.name);
        EXPECT_EQ(page.GetHeight(), c.height) << WideToUtf8(c.name);
        EXPECT_EQ(page->BackgroundColor, background);
        // The colour alone is not enough: the flag tells users of the page that BackgroundColor
        // holds a value.
        EXPECT_NE(page->Flags & QV::PageFlagBackgroundColor, 0u);
    }
    // A drawn picture is the background where neither the icon nor a preview lies.
    QV::Image drawn;
    ASSERT_TRUE(Page(0)->MakeThumbnail(loader, every, Photos(), L"sub", drawn, background));
    // Row 39 is the last of the 40 rows, and its bytes lie blue first: 0x12 | 0x34 << 8 | 0x56 <<
    // 16 is 0x563412, the COLORREF with its ends swapped.
    const uint8_t* pixel = drawn.Pages.front().GetRow(39);
    EXPECT_EQ(pixel[0] | pixel[1] << 8 | pixel[2] << 16, 0x563412) << "blue, green, red of 0x00123456 at (0, 39)";
    QV::Image unknown;
    EXPECT_FALSE(Page(0)->MakeThumbnail(loader, every, Photos(), L"nothing.png", unknown, background));
    // Only what the policy lists: asked for images alone, the preview shows no text files.
    settings.Image = true;
    EXPECT_FALSE(Page(0)->MakeThumbnail(loader, policy, Photos(), L"notes.txt", unknown, background));
    EXPECT_TRUE(Page(0)->MakeThumbnail(loader, policy, Photos(), L"a.png", unknown, background));
}

// WriteGallery through a recording client.
class CWebPageWriteGalleryTest : public CWebPagePagesTest {
protected:
    QV::RefPtr<QV::Folder> Open(const std::wstring& path)
    {
        QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
        // An ASSERT would return without a value, which a function with a result cannot do, so a
        // failed open is reported and the folder handed back all the same.
        EXPECT_TRUE(folder->OpenPath(path));
        return folder;
    }

    fx::RecordingGalleryClient client;
    fx::RecordingStatus status;
};

TEST_F(CWebPageWriteGalleryTest, AFolderIsWrittenPageByPage)
{
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        Picture(name);
    const std::wstring photos = Photos();
    const auto folder = Open(photos);
    EXPECT_TRUE(Page(0)->WriteGallery(*folder, client, policy, status));
    const std::wstring t = temp.Wide("t/");
    // The calls are compared as one list because their order matters: a picture's thumbnail, then
    // its image page, the index page once its items are done, and the set's files at the very end.
    std::vector<std::wstring> expected = {L"BeginFolder: no frame host"};
    const auto item = [&](const wchar_t* name) {
        // The background is recorded in decimal, so 0x302010 appears as 3153936.
        expected.push_back(L"WriteThumbnail: " + photos + L" " + name + L" " + std::to_wstring(0x302010));
        expected.push_back(L"WriteImagePage: " + photos + L" " + name);
    };
    for (const wchar_t* name : {L"a.png", L"b.png", L"c.png", L"d.png"})
        item(name);
    expected.push_back(L"WriteIndexPage: " + photos + L" 0");
    item(L"e.png");
    expected.push_back(L"WriteIndexPage: " + photos + L" 1");
    // The test puts no such script into the set's folder; the call is expected all the same, since
    // the client only records it.
    expected.push_back(L"CopyFile: " + t + L"Quorvandale.js 1");
    expected.push_back(L"CopyFile: " + t + L"style.css 1");
    EXPECT_EQ(client.calls, expected);
    EXPECT_EQ(status.Of(L"AddItem"), (std::vector<std::wstring>{L"a.png", L"b.png", L"c.png", L"d.png", L"e.png"}));
    // Progress is reported before an item is worked on, so it runs from 0/5 to 4/5 and does not
    // reach 5/5.
    EXPECT_EQ(status.Of(L"ItemProgress"), (std::vector<std::wstring>{L"0/5", L"1/5", L"2/5", L"3/5", L"4/5"}));
    EXPECT_EQ(status.Of(L"SetMessageText"), (std::vector<std::wstring>{L"Processing Folder " + photos}));
    // The image page of e.png leads up to the page that holds it.
    EXPECT_EQ(Between(client.pages[photos + L"|e.png"], L"UP"), QV::XmlEscape(policy.IndexPage(photos, 1, false)));
    std::wstring index;
    Page(0)->RenderIndexPage(policy, photos, 1, index);
    // A page written by the gallery walk must equal the page rendered on its own with the same
    // policy.
    EXPECT_EQ(client.pages[photos + L"|1"], index);
}

TEST_F(CWebPageWriteGalleryTest, AnEmptyFolderGetsOnlyItsFrameHostAndTheSetsFiles)
{
    std::filesystem::create_directory(temp.path / "empty");
    const auto folder = Open(temp.Wide("empty"));
    // Set b has a frame host, which is written even when there are no items; an index page is not.
    EXPECT_TRUE(Page(1)->WriteGallery(*folder, client, policy, status));
    const std::wstring t = temp.Wide("t/");
    EXPECT_EQ(client.calls, (std::vector<std::wstring>{L"BeginFolder: frame host",
                                                       L"WriteFrameHost: " + temp.Wide("empty"),
                                                       L"CopyFile: " + t + L"Quorvandale.js 1",
                                                       L"CopyFile: " + t + L"style.css 1"}));
    // With the same set, a folder with pictures writes no thumbnails ("NoThumbnails").
    Picture("a.png");
    // The client goes on adding to its list, so the calls of the first gallery have to go.
    client.calls.clear();
    // The temporary folder returned by Open lives until the end of the full expression, long
    // enough for the whole walk.
    EXPECT_TRUE(Page(1)->WriteGallery(*Open(Photos()), client, policy, status));
    EXPECT_TRUE(client.Of(L"WriteThumbnail").empty());
    EXPECT_EQ(client.Of(L"WriteIndexPage").size(), 1u);
}

TEST_F(CWebPageWriteGalleryTest, EachPictureIsDecodedOnceForItsThumbnailAndItsPages)
{
    // Larger than the box in both directions, so a thumbnail has to be scaled down: 400 x 300 fits
    // 100 x 100 at a quarter, with a width of 100.
    for (const char* name : {"a.png", "b.png", "c.png"})
        Picture(name, fx::TestPicture{400, 300});
    const std::unique_ptr<CWebPage> page = Page(0);
    page->SetThumbnailSize({100, 100});
    std::vector<int> widths;
    // The callback turns to the same page object that runs the walk, during the walk, so the
    // picture decoded for the current item can serve the thumbnail as well.
    client.writeThumbnail = [&](CLoadAny& loader, const std::wstring& folder, const std::wstring& name) {
        QV::Image picture;
        if (!page->MakeThumbnail(loader, policy, folder, name, picture, 0))
            return false;
        widths.push_back(picture.Pages.at(0).GetWidth());
        return true;
    };
    // The counter is global and shared by the tests, so it is reset right before the walk.
    fx::g_TestPictureReads = 0;
    EXPECT_TRUE(page->WriteGallery(*Open(Photos()), client, policy, status));
    // One read per picture, although each serves both a thumbnail and an image page.
    EXPECT_EQ(fx::g_TestPictureReads, 3);
    EXPECT_EQ(widths, (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(client.Of(L"WriteImagePage").size(), 3u);
    // Outside the loop the picture is made from the file, as before.
    CLoadAny loader(*registry);
    QV::Image again;
    EXPECT_TRUE(page->MakeThumbnail(loader, policy, Photos(), L"b.png", again, 0));
    // Once the walk is over no decoded picture is kept: b.png is read from its file again, which
    // makes 4.
    EXPECT_EQ(fx::g_TestPictureReads, 4);
}

QV_TEST_STARTS_THREADS(CWebPageWriteGalleryTest, ACancelInsideASubFolderEndsTheWholeWalk);

TEST_F(CWebPageWriteGalleryTest, ACancelInsideASubFolderEndsTheWholeWalk)
{
    Picture("a.png");
    std::filesystem::create_directory(temp.path / "photos" / "sub");
    Picture("sub/b.png");
    Picture("sub/c.png");
    Picture("z.png");
    const std::unique_ptr<CWebPage> page = Page(0);
    // Entering a sub-folder runs WriteGallery again on the same page while the outer call is still
    // active, so the inner walk must not upset the state of the outer one.
    client.enterFolder = [&](const std::wstring& folder, const std::wstring& name, QV::IStatus& walkStatus) {
        QV::RefPtr<QV::Folder> sub = Open(folder + L"/" + name);
        page->WriteGallery(*sub, client, policy, walkStatus);
        // The inner result is dropped and success reported, so the outer walk can learn of the
        // cancel only from the status they share.
        return true;
    };
    // The user cancels while the sub-folder's first picture is written.
    struct CancelAtB : fx::RecordingStatus {
        void AddItem(const std::wstring& name) override
        {
            // The name is recorded before the cancel is set, so b.png still shows up among the
            // added items.
            RecordingStatus::AddItem(name);
            cancelled = cancelled || name == L"b.png";
        }
    } cancelling;
    EXPECT_FALSE(page->WriteGallery(*Open(Photos()), client, policy, cancelling));
    // One message comes from the walk of the sub-folder and one from the outer walk, as each
    // notices the cancel for itself.
    EXPECT_EQ(cancelling.Of(L"SetItemError"), (std::vector<std::wstring>{L"Canceled!", L"Canceled!"}));
    // A cancelled walk writes neither the index page of the items already done nor the set's
    // files, at both levels.
    EXPECT_TRUE(client.Of(L"WriteIndexPage").empty());
    EXPECT_TRUE(client.Of(L"CopyFile").empty());
    const std::vector<std::wstring> added = cancelling.Of(L"AddItem");
    EXPECT_EQ(std::count(added.begin(), added.end(), L"c.png"), 0);
    // Shows that the walk did enter the sub-folder; without this, the absence of c.png would prove
    // nothing.
    EXPECT_EQ(std::count(added.begin(), added.end(), L"b.png"), 1);
}

} // namespace
