/*
 * Checks the addresses a gallery's pages use for one another, the index file names, the bread
 * crumbs, the right-click script, and which folder items a gallery lists with what thumbnail size.
 * The tests drive a TestGalleryPolicy by setting its public options and comparing the strings or
 * items it returns. The address tests pass names only and write no files, while the item tests
 * open a folder with real pictures through a derived fixture. Options stay set on the fixture's
 * policy from one step to the next, so the order of the steps within a test matters.
 */
#include "web/gallery_address_policy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "folder/folder.h"
#include "folder/folder_sort.h"
#include "folder/test_picture_format.h"
#include "formats/load_any.h"
#include "platform/text.h"
#include "web/test_gallery_policy.h"

namespace {

namespace fx = QV::Test;
using QV::Platform::WideToUtf8;

using fx::TestGalleryPolicy;

class CAddressPolicyGalleryTest : public ::testing::Test {
protected:
    // Must stay above policy, whose initializer dereferences it: members are built in declaration
    // order and destroyed in reverse, so the registry also outlives the policy that was given it.
    std::unique_ptr<ImageLoaderRegistry> registry = fx::MakeTestPictureRegistry();
    TestGalleryPolicy policy{CWebSettings(), *registry, nullptr};
};

// The last argument of most calls tells where the linking page lies: true for an index page in the
// output folder, false for an image page. With an auxiliary folder the image pages lie one folder
// deeper, so the same target reads "index/my_photo.html" from the index and "my_photo.html" from
// another image page, and a link back to the index gains a "../".
TEST_F(CAddressPolicyGalleryTest, AddressesBetweenTheWrittenFiles)
{
    // What differs from the defaults (lower case, web-safe names, no auxiliary
    // folder, one level).
    struct Options {
        bool auxFolder = false;
        // Applies to the extension as well as the name, and beyond ASCII: "Style.CSS" becomes
        // "style.css" and "Été.JPG" becomes "été.jpg".
        bool lowerCase = true;
        // When on, a space becomes '_', though a ':' stays. When off, the name is kept and escaped
        // for the address instead, so "My #1 & 100%" becomes "My%20%231%20%26%20100%25"; a bare
        // '#' would start a fragment and a bare '%' an escape.
        bool removeIllegal = true;
        // The frame host takes "index.html" for the entry page (-1), so page 0 has to move to
        // "index1.html". Without it both share "index.html". Page 1 is "index2.html" without a
        // host.
        bool frameHost = false;
        // Counts the top folder, so the climb to the top is levels - 1: three levels give
        // "../../style.css". An image page in an auxiliary folder adds one more, which is why two
        // levels also give "../../index/style.css" there but "../index/style.css" from an index.
        int levels = 1;
    };
    using P = TestGalleryPolicy;
    // The address is a function of the policy, so a row can be evaluated after its options are
    // set. In the rows with a ':' the "./" appears only where the first path part holds the colon;
    // "index/re:_trip.html" and "../re:_trip.jpg" already start with a plain part and need no
    // prefix.
    const struct {
        const char* name;
        Options options;
        std::function<std::wstring(P&)> address;
        std::wstring expected;
    } cases[] = {
        {"image page", {}, [](P& p) { return p.ImagePage(L"/f", L"My Photo.JPG", true); }, L"my_photo.html"},
        {"image page, aux", {.auxFolder = true}, [](P& p) { return p.ImagePage(L"/f", L"My Photo.JPG", true); },
         L"index/my_photo.html"},
        {"image page from an image page, aux", {.auxFolder = true},
         [](P& p) { return p.ImagePage(L"/f", L"My Photo.JPG", false); }, L"my_photo.html"},
        {"image page as named", {.lowerCase = false, .removeIllegal = false},
         [](P& p) { return p.ImagePage(L"/f", L"My #1 & 100%.JPG", true); }, L"My%20%231%20%26%20100%25.html"},
        {"thumbnail", {}, [](P& p) { return p.Thumbnail(L"/f", L"a.png", 0, true); }, L"_a.jpg"},
        {"thumbnail, aux", {.auxFolder = true}, [](P& p) { return p.Thumbnail(L"/f", L"B c.png", 0, true); },
         L"index/_b_c.jpg"},
        {"entry page", {}, [](P& p) { return p.IndexPage(L"/f", -1, true); }, L"index.html"},
        {"first page", {}, [](P& p) { return p.IndexPage(L"/f", 0, true); }, L"index.html"},
        {"second page", {}, [](P& p) { return p.IndexPage(L"/f", 1, true); }, L"index2.html"},
        {"first page with a frame host", {.frameHost = true}, [](P& p) { return p.IndexPage(L"/f", 0, true); },
         L"index1.html"},
        {"entry page with a frame host", {.frameHost = true}, [](P& p) { return p.IndexPage(L"/f", -1, true); },
         L"index.html"},
        {"index from an image page, aux", {.auxFolder = true}, [](P& p) { return p.IndexPage(L"/f", 0, false); },
         L"../index.html"},
        {"sub-folder", {}, [](P& p) { return p.FolderPage(L"/f", L"My Sub", true); }, L"my_sub/index.html"},
        {"sub-folder as named", {.lowerCase = false, .removeIllegal = false},
         [](P& p) { return p.FolderPage(L"/f", L"My Sub", true); }, L"My%20Sub/index.html"},
        {"sub-folder from an image page, aux", {.auxFolder = true},
         [](P& p) { return p.FolderPage(L"/f", L"sub", false); }, L"../sub/index.html"},
        {"file", {}, [](P& p) { return p.File(L"/f", L"A B.jpg", true); }, L"a_b.jpg"},
        {"file from an image page, aux", {.auxFolder = true}, [](P& p) { return p.File(L"/f", L"A B.jpg", false); },
         L"../a_b.jpg"},
        {"style sheet at two levels, aux", {.auxFolder = true, .levels = 2},
         [](P& p) { return p.AuxiliaryFile(L"/t/style.css", false); }, L"../../index/style.css"},
        {"style sheet at two levels, aux, from an index", {.auxFolder = true, .levels = 2},
         [](P& p) { return p.AuxiliaryFile(L"style.css", true); }, L"../index/style.css"},
        {"style sheet at three levels", {.levels = 3}, [](P& p) { return p.AuxiliaryFile(L"Style.CSS", false); },
         L"../../style.css"},
        {"root file at the top", {}, [](P& p) { return p.RootFile(L"/f", L"img/x.gif", true); }, L"img/x.gif"},
        {"non-ASCII stays", {}, [](P& p) { return p.File(L"/f", L"Été.JPG", true); }, L"été.jpg"},
        // A name with a ':' in its first part is a path, not an address of a scheme.
        {"file named like a script", {}, [](P& p) { return p.File(L"/f", L"javascript:alert(1).jpg", true); },
         L"./javascript:alert(1).jpg"},
        {"file with a colon", {}, [](P& p) { return p.File(L"/f", L"Re: trip.jpg", true); }, L"./re:_trip.jpg"},
        {"image page named like a script", {.lowerCase = false, .removeIllegal = false},
         [](P& p) { return p.ImagePage(L"/f", L"javascript:alert(1).jpg", true); }, L"./javascript:alert(1).html"},
        {"image page with a colon, aux", {.auxFolder = true},
         [](P& p) { return p.ImagePage(L"/f", L"Re: trip.jpg", true); }, L"index/re:_trip.html"},
        {"file with a colon from an image page, aux", {.auxFolder = true},
         [](P& p) { return p.File(L"/f", L"Re: trip.jpg", false); }, L"../re:_trip.jpg"},
        {"sub-folder named like a script", {}, [](P& p) { return p.FolderPage(L"/f", L"javascript:x", true); },
         L"./javascript:x/index.html"},
        {"home", {}, [](P& p) { return p.HomeLink(); }, L"https://quorvandale.example.invalid/"},
    };
    for (const auto& c : cases) {
        // A new policy for each row, so that no option or state of one row reaches the next.
        TestGalleryPolicy p{CWebSettings(), *registry, nullptr};
        p.AuxFolder = c.options.auxFolder;
        p.LowerCase = c.options.lowerCase;
        p.RemoveIllegal = c.options.removeIllegal;
        p.m_hasFrameHost = c.options.frameHost;
        // Only the number of entries counts for these addresses; the folder names in it appear in
        // none of the expected strings.
        p.relativePath.assign(static_cast<std::size_t>(c.options.levels), L"level");
        EXPECT_EQ(c.address(p), c.expected) << c.name;
    }
}

TEST_F(CAddressPolicyGalleryTest, IndexFileNamesFollowOutputFileAndFileExt)
{
    // A page's number is its zero-based index plus one, put before the extension: page 2 gives
    // "gallery3.htm", and -1 gives the name without a number. The extension is recognised with or
    // without its dot, and only the last one is split off, so "my.gallery.html" gives
    // "my.gallery2.html".
    const struct {
        std::wstring outputFile, fileExt;
        bool frameHost;
        int page;
        std::wstring expected;
    } cases[] = {
        {L"Gallery.htm", L".htm", false, -1, L"gallery.htm"},
        {L"Gallery.htm", L".htm", false, 2, L"gallery3.htm"},
        {L"My Gallery.html", L"html", true, 0, L"my_gallery1.html"},
        {L"my.gallery.html", L".html", false, 1, L"my.gallery2.html"},
    };
    for (const auto& c : cases) {
        policy.OutputFile = c.outputFile;
        policy.FileExt = c.fileExt;
        policy.m_hasFrameHost = c.frameHost;
        EXPECT_EQ(policy.IndexFileName(c.page), c.expected) << WideToUtf8(c.outputFile) << " " << c.page;
    }
}

TEST_F(CAddressPolicyGalleryTest, BreadCrumbsLeadHomeAndUpTheWrittenFolders)
{
    // The last entry is the current folder, linked as "index.html"; the one before it is a level
    // up, hence "../index.html".
    policy.relativePath = {L"Photos", L"<b> & co"};
    const std::wstring home = L"<a Target='_top' href='https://quorvandale.example.invalid/'>Home</a>";
    EXPECT_EQ(policy.BreadCrumbs(L"/f", true),
              home + L"&nbsp;&gt;&nbsp;<a Target='_top' href='../index.html'>Photos</a>"
                     L"&nbsp;&gt;&nbsp;<a Target='_top' href='index.html'>&lt;b&gt; &amp; co</a>");
    // Seen from an image page in the auxiliary folder, both folder crumbs need one more "../".
    policy.AuxFolder = true;
    // The address goes into a single-quoted attribute, where an unescaped quote would end the
    // value early; '&' and the quote must therefore come out as entities.
    policy.Home = L"http://example.invalid/?a=1&b='2'";
    EXPECT_EQ(policy.BreadCrumbs(L"/f", false),
              L"<a Target='_top' href='http://example.invalid/?a=1&amp;b=&#39;2&#39;'>Home</a>"
              L"&nbsp;&gt;&nbsp;<a Target='_top' href='../../index.html'>Photos</a>"
              L"&nbsp;&gt;&nbsp;<a Target='_top' href='../index.html'>&lt;b&gt; &amp; co</a>");
    // A folder's name is no token of the page.
    policy.AuxFolder = false;
    // Writing the two opening braces as entities is enough to break the token, and a browser still
    // shows them as braces. Home keeps the address set above.
    policy.relativePath = {L"{{Date}}"};
    EXPECT_EQ(policy.BreadCrumbs(L"/f", true), L"<a Target='_top' href='http://example.invalid/?a=1&amp;b=&#39;2&#39;'>"
                                               L"Home</a>&nbsp;&gt;&nbsp;<a Target='_top' href='index.html'>"
                                               L"&#123;&#123;Date}}</a>");
}

TEST_F(CAddressPolicyGalleryTest, RightClickProtectionOnlyWhenAskedFor)
{
    const std::wstring page = L"<html><head><title>x</title></head><body></body></html>";
    std::wstring untouched = page;
    policy.DecoratePage(untouched);
    EXPECT_EQ(untouched, page);

    policy.DisableRightClick = true;
    std::wstring decorated = page;
    policy.DecoratePage(decorated);
    const std::size_t script = decorated.find(L"<script language=\"JavaScript\">");
    ASSERT_NE(script, std::wstring::npos);
    // The page above has no line break between these two tags, so the one searched for here comes
    // with the decoration.
    EXPECT_LT(script, decorated.find(L"</head>\n<body>"));
    EXPECT_NE(decorated.find(L"alert(\"Right Mouse Button Is Disabled\")"), std::wstring::npos);
    EXPECT_NE(decorated.find(L"window.onload = trap_images_mouse_events;"), std::wstring::npos);
    EXPECT_EQ(decorated.find(L"{{RightMouseClickIsDisabled}}"), std::wstring::npos);
}

class CAddressPolicyGalleryItemsTest : public CAddressPolicyGalleryTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(temp.path / "sub");
        fx::TestPicture().WriteTo(temp.path / "a.jpg");
        // Twice as wide as high, which the thumbnail size test relies on.
        fx::TestPicture({.width = 20, .height = 10}).WriteTo(temp.path / "b.png");
        // The one file that is no picture, there to be dropped when only images are asked for.
        fx::WriteText(temp.path / "notes.txt", "text");
        folder = new QV::RefObj<QV::Folder>();
        ASSERT_TRUE(folder->OpenPath(temp.Wide("")));
    }

    // Keeps the order in which the policy returns the items, so a caller can test the order or
    // sort it away.
    std::vector<std::wstring> Names(bool cannotRecurse)
    {
        std::vector<std::wstring> names;
        for (const auto& item : policy.Items(*folder, cannotRecurse))
            names.push_back(item->GetFileName());
        return names;
    }

    // Declared before the folder, so the reference to the folder is released before this object
    // goes.
    fx::TempFolder temp;
    QV::RefPtr<QV::Folder> folder;
};

TEST_F(CAddressPolicyGalleryItemsTest, TheOptionsChooseTheItems)
{
    policy.SortOrder = QV::ArrangeByName;
    // Takes its own copy and sorts it, for the checks that ask which items are listed and not in
    // what order.
    const auto sorted = [](std::vector<std::wstring> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(Names(false)), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"notes.txt", L"sub"}));
    EXPECT_EQ(sorted(Names(true)), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"notes.txt"}));
    policy.recurse = false;
    EXPECT_EQ(sorted(Names(false)), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"notes.txt"}));
    policy.recurse = true;
    // Drops "notes.txt" but keeps the sub-folder, and stays on for the rest of the test.
    policy.m_webSettings.Image = true;
    EXPECT_EQ(sorted(Names(false)), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"sub"}));

    policy.selectedOnly = true;
    folder->Select(folder->FindItem(L"b.png"), 0);
    EXPECT_EQ(Names(false), (std::vector<std::wstring>{L"b.png"}));
    // The selection counts in the top folder only. One level down the unselected "a.jpg" and "sub"
    // are listed again, while "notes.txt" is still held back by the image option.
    policy.m_subFolderDepth = 1;
    EXPECT_EQ(sorted(Names(false)), (std::vector<std::wstring>{L"a.jpg", L"b.png", L"sub"}));

    policy.selectedOnly = false;
    policy.SortOrder = QV::ArrangeByName;
    policy.Assending = false;
    // Left unsorted, since the order is what is compared: one direction must be the exact mirror
    // of the other, the sub-folder's place included.
    const std::vector<std::wstring> descending = Names(false);
    policy.Assending = true;
    std::vector<std::wstring> ascending = Names(false);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(descending, ascending);
}

TEST_F(CAddressPolicyGalleryItemsTest, ThumbnailSizesAreTheWrittenOnesElseMadeAtTheWritersSize)
{
    CLoadAny loader(*registry);
    policy.ThumbCX = 10;
    policy.ThumbCY = 10;
    QV::RefPtr<QV::FolderItem> a;
    QV::RefPtr<QV::FolderItem> b;
    {
        // Held across both calls, because FindItem returns an index that GetItem then uses, and a
        // change of the list in between could make it point at another item. The references keep
        // the items after the lock is released.
        QV::CAutoLock lock(folder->GetLock());
        a = folder->GetItem(folder->FindItem(L"a.jpg"));
        b = folder->GetItem(folder->FindItem(L"b.png"));
    }
    // Sizes are looked up by the full path. 123 by 45 fits neither the picture nor the 10 by 10
    // limit, so it can only come from this entry.
    policy.m_thumbnailSizes[a->GetFilePath()] = {123, 45};
    const SIZE recorded = policy.ThumbnailSize(*a, loader);
    EXPECT_EQ(recorded.cx, 123);
    EXPECT_EQ(recorded.cy, 45);
    // No size is recorded for this one, so it is worked out: 20 by 10 fitted into 10 by 10 is
    // scaled by one half, giving 10 by 5 with the proportions kept.
    const SIZE made = policy.ThumbnailSize(*b, loader);
    EXPECT_EQ(made.cx, 10);
    EXPECT_EQ(made.cy, 5);
    EXPECT_FALSE(b->IsLoaded()) << "the listed item is left as it was";
}

} // namespace
