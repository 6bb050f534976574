/*
 * Checks the addresses a web gallery's preview gives its pages, thumbnails, auxiliary files and
 * pictures, and also its bread crumbs, thumbnail sizes and choice of folder items. Page and
 * thumbnail addresses carry the settings as a query sorted by name, with the address's own values
 * merged into that order, while pictures get plain file addresses. The expected queries are
 * written for default settings, so a change to a default or to the set of settings changes them
 * too.
 */
#include "web/address_policy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "base/version.h"
#include "base/xml_escape.h"
#include "folder/folder.h"
#include "folder/test_picture_format.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "platform/text.h"

namespace {

namespace fx = QV::Test;
using QV::Platform::WideToUtf8;

// The query of the default settings, in name order.
constexpr const wchar_t* kDefaultQuery =
    L"Annotations=11-1-&BackGround=16777215&BreadCrumbs=True&Delay=2000&FitImages=True&Frame=True&Image=False&"
    L"ImageBorderWidth=0&ImageColumns=0&ImageRows=0&Shadow=True&StyleSheetSelection=1&TemplateSelection=6";

class CAddressPolicyPreviewTest : public ::testing::Test {
protected:
    CWebSettings settings;
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeTestPictureRegistry();
    // Declared last because members are initialised in order, and the registry must exist before
    // it is dereferenced here.
    CAddressPolicyPreview policy{settings, *registry, nullptr};
};

TEST_F(CAddressPolicyPreviewTest, AddressesCarryTheSettingsAndTheirOwnValues)
{
    const std::wstring q = kDefaultQuery;
    // The order is by character code, so the lower-case bg, idx and loc follow all the settings,
    // while Name falls between ImageRows and Shadow. Values are percent-escaped, but the slashes
    // of a path stay. A folder given as "/p" or "/p/" joins to the same "/p/2009". The background
    // 0xFF123456 loses its top byte and is written in decimal: 0x123456 is 1193046.
    const struct {
        std::wstring address, expected;
    } cases[] = {
        {policy.IndexPage(L"/home/u/Photos", 2, true), L"QV231:///Index?" + q + L"&idx=2&loc=/home/u/Photos"},
        {policy.IndexPage(L"/home/u/My Photos", -1, false), L"QV231:///Index?" + q + L"&idx=-1&loc=/home/u/My%20Photos"},
        // "Name" sorts between the settings' names.
        {policy.ImagePage(L"/p", L"a&b #1.jpg", true),
         L"QV231:///Image?Annotations=11-1-&BackGround=16777215&BreadCrumbs=True&Delay=2000&FitImages=True&Frame=True&"
         L"Image=False&ImageBorderWidth=0&ImageColumns=0&ImageRows=0&Name=a%26b%20%231.jpg&Shadow=True&"
         L"StyleSheetSelection=1&TemplateSelection=6&loc=/p"},
        {policy.FolderPage(L"/p", L"2009", true), L"QV231:///Index?" + q + L"&idx=-1&loc=/p/2009"},
        {policy.FolderPage(L"/p/", L"2009", false), L"QV231:///Index?" + q + L"&idx=-1&loc=/p/2009"},
        // The background travels without its top byte.
        {policy.Thumbnail(L"/p", L"a.jpg", 0xFF123456, true),
         L"QV231:///Thumbnail?Annotations=11-1-&BackGround=16777215&BreadCrumbs=True&Delay=2000&FitImages=True&"
         L"Frame=True&Image=False&ImageBorderWidth=0&ImageColumns=0&ImageRows=0&Name=a.jpg&Shadow=True&"
         L"StyleSheetSelection=1&TemplateSelection=6&bg=1193046&loc=/p"},
        {policy.AuxiliaryFile(L"style sheet.css", true), L"QV231:///File?name=style%20sheet.css"},
        // Pictures are reached as files, so every name reaches its file.
        {policy.File(L"/p/My Photos", L"a #1 100%.jpg", true), L"file:///p/My%20Photos/a%20%231%20100%25.jpg"},
        {policy.RootFile(L"/p", L"café.jpg", false), L"file:///p/caf%C3%A9.jpg"},
        // A name that looks like an address of a scheme is still the file's.
        {policy.File(L"/p", L"javascript:alert(1).jpg", true), L"file:///p/javascript:alert(1).jpg"},
        {policy.HomeLink(), QV::kWebSite},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.address, c.expected);
}

TEST_F(CAddressPolicyPreviewTest, BreadCrumbsLinkEveryFolderOnTheWay)
{
    const std::wstring q = kDefaultQuery;
    // Builds one expected link. The query is escaped because it stands in an attribute, but path
    // and text are inserted as given, so each case spells out both forms: a tab is %09 in the
    // address and &#9; in the text.
    const auto link = [&](const std::wstring& path, const std::wstring& text) {
        return L"&nbsp;&gt;&nbsp;<a Target='_top' href='QV231:///Index?" + QV::XmlEscape(q) + L"&amp;idx=-1&amp;loc=" +
               path + L"'>" + text + L"</a>";
    };
    // Each link's path is the whole way down to its folder and ends in a slash. Doubled slashes,
    // as in the next case, add no empty link.
    EXPECT_EQ(policy.BreadCrumbs(L"/home/u/Photos/2009", true),
              link(L"/home/", L"home") + link(L"/home/u/", L"u") + link(L"/home/u/Photos/", L"Photos") +
                  link(L"/home/u/Photos/2009/", L"2009"));
    // A folder's name stays text.
    EXPECT_EQ(policy.BreadCrumbs(L"/x//<b>/", false), link(L"/x/", L"x") + link(L"/x/&lt;b&gt;/", L"&lt;b&gt;"));
    // Nor is it a token, and its tab and line break stay in its address.
    EXPECT_EQ(policy.BreadCrumbs(L"/{{Date}}/a\tb\r\n", true),
              link(L"/&#123;&#123;Date}}/", L"&#123;&#123;Date}}") +
                  link(L"/&#123;&#123;Date}}/a%09b%0D%0A/", L"a&#9;b&#13;&#10;"));
    EXPECT_EQ(policy.BreadCrumbs(L"", true), L"");
}

TEST_F(CAddressPolicyPreviewTest, ThumbnailSizesOfPicturesIconsAndFolderPreviews)
{
    CLoadAny loader(*registry);
    // A picture keeps its own size and an item without an image gets 32 by 32. A folder preview is
    // 20 wider than its image, with the image counted as at least 32 wide: 16 and 32 both give 52,
    // and 40 gives 60. The height comes to 40 in all three preview cases.
    const struct {
        const char* name;
        DWORD flags;
        int width, height;
        LONG expectedWidth, expectedHeight;
    } cases[] = {
        {"picture", QV::FolderItem::Image, 80, 60, 80, 60},
        {"icon", 0, 0, 0, 32, 32},
        {"small preview", QV::FolderItem::FolderPreview, 16, 16, 52, 40},
        {"large preview", QV::FolderItem::FolderPreview, 40, 30, 60, 40},
        {"preview of 32", QV::FolderItem::FolderPreview, 32, 32, 52, 40},
    };
    for (const auto& c : cases) {
        QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
        // The icon case has width 0, so its image is left uncreated.
        if (c.width > 0)
            item->m_image->Create(c.width, c.height, QV::PixelFormat24);
        item->SetFlags(0, QV::FolderItem::Loaded | c.flags);
        const SIZE size = policy.ThumbnailSize(*item, loader);
        EXPECT_EQ(size.cx, c.expectedWidth) << c.name;
        EXPECT_EQ(size.cy, c.expectedHeight) << c.name;
    }
}

// The preview shows what the written gallery will hold: every file, or only
// pictures a web page shows when the settings ask for images alone.
TEST_F(CAddressPolicyPreviewTest, ItemsAreThoseOfTheWrittenGalleryByName)
{
    fx::TempFolder temp;
    std::filesystem::create_directory(temp.path / "sub");
    for (const char* name : {"b.jpg", "a.png", "bitmap.bmp", "photo.BMP", "tiff_lzw.tif", "notes.txt"})
        fx::WriteText(temp.path / name, "bytes");
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    ASSERT_TRUE(folder->OpenPath(temp.Wide("")));
    // A default-made registry stands in for the fixture's test one, as the cases depend on real
    // file extensions. The files hold only the text "bytes", so their names must decide.
    const ImageLoaderRegistry formats;
    const struct {
        bool imagesOnly;
        std::vector<std::wstring> expected;
    } cases[] = {
        {false, {L"a.png", L"b.jpg", L"bitmap.bmp", L"notes.txt", L"photo.BMP", L"sub", L"tiff_lzw.tif"}},
        {true, {L"a.png", L"b.jpg", L"sub"}},
    };
    for (const auto& c : cases) {
        // Set before the preview is built from the settings. Asking for images alone drops the
        // text file and also the BMP and TIFF pictures, but the subfolder stays.
        settings.Image = c.imagesOnly;
        CAddressPolicyPreview preview{settings, formats, nullptr};
        std::vector<std::wstring> names;
        for (const auto& item : preview.Items(*folder, true))
            names.push_back(item->GetFileName());
        // Sorted here so that the comparison covers only which items are chosen; their order is
        // checked at the end.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << "images only: " << c.imagesOnly;
    }
    // The loop leaves the setting at images only, which does not matter here: both names compared
    // are in either list.
    const auto items = policy.Items(*folder, false);
    EXPECT_LT(std::find_if(items.begin(), items.end(), [](const auto& i) { return i->GetFileName() == L"a.png"; }),
              std::find_if(items.begin(), items.end(), [](const auto& i) { return i->GetFileName() == L"b.jpg"; }));
}

// The bytes of a name that are not UTF-8 travel as escapes of their own, so
// that the page's UTF-8 text carries the address whole.
TEST_F(CAddressPolicyPreviewTest, ANameThatIsNotUtf8TravelsByItsBytes)
{
    // A lone E9 byte is not valid UTF-8, so it has to come out as %E9, unlike the "é" of the
    // earlier test, which is %C3%A9. In these literals a hex escape runs on through any hex
    // digits, so the character after it must not be one; "j" and the space are not.
    const std::wstring folder = QV::Platform::FileNameToWide("/p/d\xE9j\xE0");
    const std::wstring name = QV::Platform::FileNameToWide("caf\xE9 100%.png");
    const std::wstring q = kDefaultQuery;
    // The default query is cut before "&Shadow" and resumed at "Shadow", and the Name value put
    // between them brings both ampersands. A background of 0 is still sent, as bg=0.
    EXPECT_EQ(policy.Thumbnail(folder, name, 0, true),
              L"QV231:///Thumbnail?" + q.substr(0, q.find(L"&Shadow")) + L"&Name=caf%E9%20100%25.png&" +
                  q.substr(q.find(L"Shadow")) + L"&bg=0&loc=/p/d%E9j%E0");
    EXPECT_EQ(policy.AuxiliaryFile(name, true), L"QV231:///File?name=caf%E9%20100%25.png");
    EXPECT_EQ(policy.File(folder, name, true), L"file:///p/d%E9j%E0/caf%E9%20100%25.png");
}

} // namespace
