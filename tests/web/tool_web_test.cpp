// The gallery writer over folders of JPEG files written by libjpeg, with the
// program's own template sets: what it writes where, the names it gives, the
// pages read back with libxml2's HTML parser and their links followed to the
// files, the thumbnails read back by ImageMagick.
#include "web/tool_web.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "base/character_escape.h"
#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/path_helpers.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "base/process_globals.h"
#include "base/tool_output.h"
#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "folder/thumbnail_cache.h"
#include "formats/load_any.h"
#include "formats/bmp_fixture.h"
#include "formats/jpeg_fixture.h"
#include "formats/png_fixture.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"
#include "ui/dialogs/sort_choice.h"
#include "web/address_policy.h"
#include "web/html_page.h"
#include "web/output_paths.h"
#include "web/web_templates_folder.h"
#include "support/no_hard_links.h"
#include "support/test_labels.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;
using QV::Platform::FileNameToWide;
using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;

using QV::Test::kTemplates;

class CToolWebTest : public fx::ToolFolderFixture {
protected:
    void SetUp() override
    {
        settings.ImageColumns = 4;
        settings.ImageRows = 3;
        SelectSet(L"Thumbnails.ini");
    }

    // The set of that name in the templates folder the tool reads.
    void SelectSet(const std::wstring& name)
    {
        const std::vector<std::wstring> sets = QV::ListTemplateFiles(templates, L".ini");
        const auto found = std::find(sets.begin(), sets.end(), name);
        ASSERT_NE(found, sets.end()) << WideToUtf8(name);
        settings.TemplateSelection = static_cast<int>(found - sets.begin());
        settings.StyleSheetSelection = 0;
    }

    // The program's sets copied, with `extraSet` added as "Extra.ini".
    void UseTemplatesWith(const std::string& extraSet)
    {
        fs::copy(fs::path(WideToUtf8(kTemplates)), ownTemplates.path, fs::copy_options::recursive);
        fx::WriteText(ownTemplates.path / "Extra.ini", extraSet);
        templates = ownTemplates.Wide("");
        SelectSet(L"Extra.ini");
    }

    void WriteJpeg(const std::string& name, int width = 160, int height = 120)
    {
        fx::JpegFixture jpeg;
        jpeg.width = width;
        jpeg.height = height;
        Write(name, fx::BuildJpeg(jpeg));
    }

    // `count` pictures "photo01.jpg" ... in the folder.
    void WritePhotos(int count, const std::string& folder = "")
    {
        for (int i = 1; i <= count; ++i)
            WriteJpeg(folder + "photo" + (i < 10 ? "0" : "") + std::to_string(i) + ".jpg");
    }

    std::unique_ptr<CToolWeb> Tool(QV::ThumbnailCache* cache = nullptr)
    {
        auto tool = std::make_unique<CToolWeb>(state, fx::BuiltInFormats(), cache, settings, templates);
        tool->OutputFolder = output.Wide("gallery");
        return tool;
    }

    // Runs the tool over the open folder, reporting to itself.
    void Run(CToolWeb& tool) { tool.Process(tool); }

    fs::path Gallery() const { return output.path / "gallery"; }
    std::vector<std::string> Written() const { return fx::ToolFolderFixture::FilesBelow(Gallery()); }
    std::string Page(const std::string& name) const { return fx::ReadText(Gallery() / name); }
    fx::ParsedPage Parsed(const std::string& name) const { return fx::ParseHtml(Utf8ToWide(Page(name))); }

    // The links of a page that name thumbnails ("_....jpg").
    static int ThumbnailLinks(const fx::ParsedPage& page)
    {
        return static_cast<int>(std::count_if(page.links.begin(), page.links.end(), [](const std::wstring& link) {
            return fs::path(WideToUtf8(link)).filename().string().starts_with("_");
        }));
    }

    // Every page below the gallery (or `folder`) parses without a complaint,
    // and each of its links but the home link names a file that was written.
    void ExpectEveryLinkResolves(const std::wstring& home, const fs::path& folder = {})
    {
        const fs::path gallery = folder.empty() ? Gallery() : folder;
        int pages = 0;
        for (const std::string& name : FilesBelow(gallery)) {
            if (!name.ends_with(".html") && !name.ends_with(".htm"))
                continue;
            ++pages;
            const fx::ParsedPage page = fx::ParseHtml(Utf8ToWide(fx::ReadText(gallery / name)));
            EXPECT_TRUE(page.errors.empty()) << name << ": " << page.errors.front();
            for (const std::wstring& link : page.links) {
                if (link == home)
                    continue;
                const fs::path target = (gallery / name).parent_path() / WideToUtf8(QV::UrlToPath(link));
                EXPECT_TRUE(fs::is_regular_file(target)) << name << " links " << WideToUtf8(link);
            }
        }
        EXPECT_GT(pages, 0);
    }

    std::vector<std::wstring> FailedRows(const CToolWeb& tool) const
    {
        std::vector<std::wstring> failed;
        for (const std::wstring& row : Rows(tool))
            if (row.ends_with(L" (failed)"))
                failed.push_back(row);
        return failed;
    }

    CWebSettings settings;
    std::wstring templates = kTemplates;
    fx::TempFolder ownTemplates;
    fx::TempFolder output;
    fx::RecordingMessageBoxHost boxes;
};

TEST_F(CToolWebTest, TwentyPicturesMakeTwoIndexPagesAndAPageThumbnailAndCopyEach)
{
    WritePhotos(20);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(FailedRows(*tool).empty());

    std::set<std::string> expected{"index.html", "index2.html", "dark.css", "quorvandale.js"};
    for (int i = 1; i <= 20; ++i) {
        const std::string title = std::string("photo") + (i < 10 ? "0" : "") + std::to_string(i);
        expected.insert({title + ".html", "_" + title + ".jpg", title + ".jpg"});
    }
    const std::vector<std::string> written = Written();
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);

    EXPECT_EQ(ThumbnailLinks(Parsed("index.html")), 12);
    EXPECT_EQ(ThumbnailLinks(Parsed("index2.html")), 8);
    ExpectEveryLinkResolves(tool->Home);

    // Written by our JPEG writer, read by ImageMagick: the picture in the 80 x 80 box.
    EXPECT_EQ(fx::ToolOutput("identify -format '%m %w %h' '" + (Gallery() / "_photo07.jpg").string() + "'"),
              "JPEG 80 60");
    EXPECT_EQ(fx::ReadText(Gallery() / "photo07.jpg"), fx::ReadText(files.path / "photo07.jpg"));
    EXPECT_NE(Page("photo07.html").find("src=\"photo07.jpg\""), std::string::npos);
}

TEST_F(CToolWebTest, ThumbnailsHaveTheGallerysSizeWhenTheBrowserHoldsOthersOfItsOwn)
{
    WritePhotos(2);
    OpenFiles();
    // The open folder's items as the thumbnail view leaves them: loaded at its size.
    const QV::RefPtr<QV::Folder> folder = state.GetFolder();
    CLoadAny loader(fx::BuiltInFormats());
    for (const QV::RefPtr<QV::FolderItem>& item : folder->CopyItems()) {
        QV::FolderItemLoader job(SIZE{40, 40});
        {
            QV::CAutoLock lock(folder->GetLock());
            ASSERT_TRUE(item->BeginLoad(job));
        }
        job.Load(&loader, g_EmptySearchCriteria, false);
        QV::ComposeLoadedPages(job);
        folder->ItemLoaded(job, item);
    }
    auto tool = Tool();
    Run(*tool);
    EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (Gallery() / "_photo02.jpg").string() + "'"), "80 60");
    EXPECT_NE(Page("index.html").find("src=\"_photo02.jpg\" width=80 height=60"), std::string::npos);
}

TEST_F(CToolWebTest, ThumbnailsHaveTheChosenSizeWhenTheCacheHoldsTheBrowsersSmallerOnes)
{
    WriteJpeg("harbour.jpg", 640, 480);
    OpenFiles();
    QV::ThumbnailCache cache(output.Wide("cache.DB3"));
    // The thumbnail the browser made of the picture, at the cache's size.
    QV::RefPtr<QV::FolderItem> browsed(new QV::RefObj<QV::FolderItem>());
    ASSERT_TRUE(browsed->InitFromPath(files.Wide("harbour.jpg")));
    CLoadAny loader(fx::BuiltInFormats());
    QV::LoadUnlistedItem(loader, *browsed, &cache, QV::DefaultThumbnailSize(), g_EmptySearchCriteria, false);
    ASSERT_EQ(browsed->m_image->Pages.at(0).GetWidth(), 100);

    auto tool = Tool(&cache);
    tool->ThumbCX = 160;
    tool->ThumbCY = 160;
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (Gallery() / "_harbour.jpg").string() + "'"), "160 120");
    EXPECT_NE(Page("index.html").find("src=\"_harbour.jpg\" width=160 height=120"), std::string::npos);
}

TEST_F(CToolWebTest, TheAuxiliaryFolderHoldsImagePagesThumbnailsAndTheSetsFiles)
{
    WritePhotos(3);
    OpenFiles();
    auto tool = Tool();
    tool->AuxFolder = true;
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    EXPECT_EQ(Written(), (std::vector<std::string>{"index.html", "index/_photo01.jpg", "index/_photo02.jpg",
                                                   "index/_photo03.jpg", "index/dark.css", "index/photo01.html",
                                                   "index/photo02.html", "index/photo03.html",
                                                   "index/quorvandale.js", "photo01.jpg", "photo02.jpg",
                                                   "photo03.jpg"}));
    const fx::ParsedPage image = Parsed("index/photo02.html");
    EXPECT_NE(std::find(image.links.begin(), image.links.end(), L"../index.html"), image.links.end());
    ExpectEveryLinkResolves(tool->Home);
}

TEST_F(CToolWebTest, WithAFrameHostTheEntryPageHostsTheIndexPagesCountedFromOne)
{
    SelectSet(L"Filmstrip.ini");
    WritePhotos(3);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    EXPECT_TRUE(fs::is_regular_file(Gallery() / "index1.html"));
    EXPECT_FALSE(fs::exists(Gallery() / "index2.html")) << "three pictures fill one page of one column and three rows";
    const fx::ParsedPage host = Parsed("index.html");
    EXPECT_TRUE(host.HasElement("frameset"));
    EXPECT_NE(std::find(host.links.begin(), host.links.end(), L"index1.html"), host.links.end());
    ExpectEveryLinkResolves(tool->Home);
}

TEST_F(CToolWebTest, ASetWithoutThumbnailsWritesNoneButItsPagesStillNameThem)
{
    UseTemplatesWith("[Template]\nIndex=index.html\nImage=image.html\n[Index]\nNoThumbnails=1\n");
    WritePhotos(2);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    const std::vector<std::string> written = Written();
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](const std::string& name) { return name[0] == '_'; }));
    EXPECT_EQ(ThumbnailLinks(Parsed("index.html")), 2);
}

TEST_F(CToolWebTest, ASetWithoutAnImageTemplateWritesNoImagePagesAndLinksThePictures)
{
    SelectSet(L"Basic.ini");
    WritePhotos(2);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    EXPECT_EQ(Written(), (std::vector<std::string>{"_photo01.jpg", "_photo02.jpg", "dark.css", "index.html",
                                                   "photo01.jpg", "photo02.jpg", "quorvandale.js"}));
    const fx::ParsedPage index = Parsed("index.html");
    EXPECT_NE(std::find(index.links.begin(), index.links.end(), L"photo02.jpg"), index.links.end());
    ExpectEveryLinkResolves(tool->Home);
}

QV_TEST_STARTS_THREADS(CToolWebTest, NamesWithAColonOrBracesStayFileNamesAndText);

TEST_F(CToolWebTest, NamesWithAColonOrBracesStayFileNamesAndText)
{
    WriteJpeg("javascript:alert(1).jpg", 40, 30);
    WriteJpeg("Re: trip.jpg", 40, 30);
    WriteJpeg("{{Date}}/beach.jpg", 40, 30);
    OpenFiles();
    auto tool = Tool();
    static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    // No link but the home link is an address with a scheme.
    const std::wregex scheme(L"^[A-Za-z][A-Za-z0-9+.-]*:.*");
    for (const std::string& name : Written()) {
        if (!name.ends_with(".html"))
            continue;
        for (const std::wstring& link : Parsed(name).links)
            EXPECT_TRUE(link == tool->Home || !std::regex_match(link, scheme)) << name << " links " << WideToUtf8(link);
    }
    const fx::ParsedPage index = Parsed("index.html");
    for (const wchar_t* link : {L"./javascript:alert(1).html", L"./re:_trip.html", L"{{date}}/index.html"})
        EXPECT_NE(std::find(index.links.begin(), index.links.end(), link), index.links.end()) << WideToUtf8(link);
    EXPECT_TRUE(Parsed("re:_trip.html").HasText(L"Re: trip.jpg"));
    // The sub-folder's name stays its name in the trail, not today's date.
    EXPECT_TRUE(Parsed("{{date}}/index.html").HasText(L"{{Date}}"));
    ExpectEveryLinkResolves(tool->Home);
}

TEST_F(CToolWebTest, ACaptionShowsTheNameWithItsQuoteMarks)
{
    WriteJpeg("Caf\xC3\xA9 \"quoted\" it's.jpg", 40, 30);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    const fx::ParsedPage index = Parsed("index.html");
    EXPECT_TRUE(index.HasText(L"Caf\u00E9 \"quoted\" it's.jpg")) << Page("index.html");
    EXPECT_FALSE(index.HasText(L"Caf\u00E9 'quoted' it's.jpg"));
}

QV_TEST_STARTS_THREADS(CToolWebTest, SubFoldersAreWrittenBelowWithWebNames);

TEST_F(CToolWebTest, SubFoldersAreWrittenBelowWithWebNames)
{
    WritePhotos(2);
    WritePhotos(2, "Trip Two/");
    OpenFiles();
    auto tool = Tool();
    static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    for (const char* name : {"trip_two/index.html", "trip_two/photo01.html", "trip_two/_photo02.jpg",
                             "trip_two/photo02.jpg", "trip_two.html"})
        EXPECT_TRUE(fs::is_regular_file(Gallery() / name)) << name;
    EXPECT_FALSE(fs::exists(Gallery() / "trip_two/dark.css")) << "the set's files live once, at the top";
    ExpectEveryLinkResolves(tool->Home);
    EXPECT_TRUE(tool->GetRelativePath().empty());
}

QV_TEST_STARTS_THREADS(CToolWebTest, EveryLinkResolvesWhateverTheNameOptionsAndTheNamesAre);

TEST_F(CToolWebTest, EveryLinkResolvesWhateverTheNameOptionsAndTheNamesAre)
{
    for (const char* name : {"My Photo.JPG", "a&b's #1.jpg", "Quote\"d?.jpg", "Sub Dir/X Y.jpg",
                             "Sub Dir/Deep & Down/Z.jpg"})
        WriteJpeg(name, 40, 30);
    OpenFiles();
    for (const bool lowerCase : {false, true})
        for (const bool removeIllegal : {false, true})
            for (const bool auxFolder : {false, true}) {
                SCOPED_TRACE(std::string("LowerCase ") + (lowerCase ? "on" : "off") + ", RemoveIllegal " +
                             (removeIllegal ? "on" : "off") + ", AuxFolder " + (auxFolder ? "on" : "off"));
                fs::remove_all(Gallery());
                auto tool = Tool();
                static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
                tool->OutputFile = L"My Gallery.html";
                tool->LowerCase = lowerCase;
                tool->RemoveIllegal = removeIllegal;
                tool->AuxFolder = auxFolder;
                Run(*tool);
                EXPECT_TRUE(FailedRows(*tool).empty());
                ExpectEveryLinkResolves(tool->Home);
            }
}

// An address's path as the bytes it names: every "%XX" decoded.
std::string DecodedAddressBytes(const std::wstring& address)
{
    const std::string text = WideToUtf8(address);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// Pictures and a sub-folder whose names are not UTF-8: their copies, pages
// and thumbnails are written under those bytes, and every link of every page
// names the bytes percent-encoded, so that it leads to the file written.
TEST_F(CToolWebTest, NamesThatAreNotUtf8AreLinkedByTheirBytes)
{
    WriteJpeg("caf\xE9.jpg", 40, 30);
    WriteJpeg("d\xFF\xFE/x\x80y.jpg", 50, 30);
    OpenFiles();
    for (const bool auxFolder : {false, true}) {
        SCOPED_TRACE(auxFolder ? "AuxFolder on" : "AuxFolder off");
        fs::remove_all(Gallery());
        auto tool = Tool();
        static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
        tool->AuxFolder = auxFolder;
        Run(*tool);
        EXPECT_TRUE(FailedRows(*tool).empty());
        EXPECT_EQ(fx::ReadText(Gallery() / "caf\xE9.jpg"), fx::ReadText(files.path / "caf\xE9.jpg"));
        EXPECT_EQ(fx::ReadText(Gallery() / "d\xFF\xFE" / "x\x80y.jpg"), fx::ReadText(files.path / "d\xFF\xFE/x\x80y.jpg"));
        int raw = 0;
        for (const std::string& name : Written()) {
            if (!name.ends_with(".html"))
                continue;
            for (const std::wstring& link : Parsed(name).links) {
                if (link == tool->Home)
                    continue;
                const std::string bytes = DecodedAddressBytes(link);
                raw += bytes.find_first_of("\xE9\xFF\x80") != std::string::npos;
                EXPECT_TRUE(fs::is_regular_file((Gallery() / name).parent_path() / bytes))
                    << name << " links " << WideToUtf8(link);
            }
        }
        EXPECT_GE(raw, 4) << "the links to the pictures' pages, thumbnails, copies and the sub-folder";
    }
}

// Written into the pictures' own folder, twice: every picture keeps its name
// and bytes (others know it by them); one whose name is not its web name (a
// leading blank, a space, upper case) is copied under that, never over
// another picture, its row says so, and the pages link the copies. The second
// run replaces its copies and does not show them as pictures.
TEST_F(CToolWebTest, WrittenIntoItsOwnFolderAPictureKeepsItsNameAndIsCopiedUnderItsWebName)
{
    WriteJpeg(" lead.jpg", 20, 20);
    WriteJpeg("My Photo.JPG", 30, 20);
    WriteJpeg("Other Photo.jpg", 40, 20);
    WriteJpeg("other_photo.jpg", 50, 20);
    std::map<std::string, std::string> originals;
    for (const std::string& name : FilesBelow(files.path))
        originals[name] = fx::ReadText(files.path / name);
    // Each picture and its copy, named as the gallery's options make it; a
    // web name that another picture holds takes the next free one.
    const std::pair<std::string, std::string> copies[] = {{" lead.jpg", "_lead.jpg"},
                                                          {"My Photo.JPG", "my_photo.jpg"},
                                                          {"Other Photo.jpg", "other_photo_(2).jpg"}};
    std::vector<std::string> firstRun;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        OpenFiles();
        auto tool = Tool();
        tool->OutputFolder = files.Wide("");
        Run(*tool);

        EXPECT_TRUE(FailedRows(*tool).empty());
        for (const auto& [name, bytes] : originals)
            EXPECT_EQ(fx::ReadText(files.path / name), bytes) << name;
        std::vector<std::wstring> expectedRows;
        for (const auto& [picture, copy] : copies) {
            EXPECT_EQ(fx::ReadText(files.path / copy), fx::ReadText(files.path / picture)) << picture;
            expectedRows.push_back(Utf8ToWide(picture) + L": Copied as '" + Utf8ToWide(copy) +
                                   L"' for the web pages; the picture keeps its name.");
        }
        expectedRows.push_back(L"other_photo.jpg: ");
        std::vector<std::wstring> rows = Rows(*tool);
        std::sort(rows.begin(), rows.end());
        std::sort(expectedRows.begin(), expectedRows.end());
        EXPECT_EQ(rows, expectedRows);
        EXPECT_NE(fx::ReadText(files.path / "_lead.html").find("src=\"_lead.jpg\""), std::string::npos);
        EXPECT_NE(fx::ReadText(files.path / "other_photo.html").find("src=\"other_photo.jpg\""), std::string::npos);
        EXPECT_NE(fx::ReadText(files.path / "other_photo_(2).html").find("src=\"other_photo_(2).jpg\""),
                  std::string::npos);
        ExpectEveryLinkResolves(tool->Home, files.path);
        if (run == 1)
            firstRun = FilesBelow(files.path);
        EXPECT_EQ(FilesBelow(files.path), firstRun);
    }
}

QV_TEST_STARTS_THREADS(CToolWebTest, AGalleryInsideTheFolderItShowsEndsAndHoldsOneGallery);

// Written twice into a folder inside the open one, with sub-folders: the
// walk never enters the gallery's own folder, and the second run writes the
// same files again.
TEST_F(CToolWebTest, AGalleryInsideTheFolderItShowsEndsAndHoldsOneGallery)
{
    WritePhotos(2);
    WritePhotos(1, "trip/");
    std::vector<std::string> first;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        OpenFiles();
        auto tool = Tool();
        static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
        tool->OutputFolder = files.Wide("./gallery");
        Run(*tool);
        EXPECT_TRUE(FailedRows(*tool).empty());
        const std::vector<std::string> written = FilesBelow(files.path / "gallery");
        if (run == 1)
            first = written;
        EXPECT_EQ(written, first);
    }
    EXPECT_TRUE(fs::is_regular_file(files.path / "gallery" / "trip" / "photo01.jpg"));
    for (const std::string& name : first)
        EXPECT_FALSE(name.starts_with("gallery")) << name;
    EXPECT_EQ(FilesBelow(files.path).size(), first.size() + 3) << "the three pictures besides";
}

// The picture folder itself reached through a link and "/./": the pictures
// (one under a free web name), a user's page and a sub-folder whose web name
// is another's all stay.
TEST_F(CToolWebTest, WrittenIntoThePicturesThroughALinkItReplacesNothingItDidNotWrite)
{
    WriteJpeg("b.jpg", 40, 30);
    WriteJpeg("B.jpg", 50, 30);
    WriteJpeg("notes.jpg", 60, 30);
    fx::WriteText(files.path / "notes.html", "<p>my notes</p>");
    WriteJpeg("Trip/x.jpg", 70, 30);
    WriteJpeg("trip/x.jpg", 80, 30);
    std::map<std::string, std::string> originals;
    for (const std::string& name : FilesBelow(files.path))
        originals[name] = fx::ReadText(files.path / name);
    fs::create_directory_symlink(files.path, output.path / "link");
    settings.Image = true;  // the user's page is no item, whose name notes.jpg's page would avoid
    OpenFiles();
    auto tool = Tool();
    static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
    tool->OutputFolder = output.Wide("link/./");
    Run(*tool);

    // B.jpg, whose web name b.jpg holds, keeps its name; its copy takes the next free one.
    for (const auto& [name, bytes] : originals)
        EXPECT_EQ(fx::ReadText(files.path / name), bytes) << name;
    EXPECT_EQ(fx::ReadText(files.path / "b_(2).jpg"), originals.at("B.jpg"));
    EXPECT_TRUE(fs::is_regular_file(files.path / "index.html"));
    const std::vector<std::wstring> failed = FailedRows(*tool);
    EXPECT_NE(std::find_if(failed.begin(), failed.end(),
                           [](const std::wstring& row) {
                               return row.starts_with(L"notes.jpg: ") &&
                                      row.find(L"notes.html' is kept: the gallery does not replace a file it did not "
                                               L"write here.") != std::wstring::npos;
                           }),
              failed.end());
}

// Every file below the folder by its bytes and permission bits.
std::map<std::string, std::pair<std::string, fs::perms>> GalleryTestSnapshot(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::perms>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), folder).string()] = {fx::ReadText(entry.path()),
                                                                  fs::symlink_status(entry.path()).permissions()};
    return files;
}

// Links and a second name of a picture, left in the output folder under the
// names of the gallery's page, copy and thumbnail: the gallery replaces the
// names and never writes into the pictures they lead to.
TEST_F(CToolWebTest, LinksInTheOutputFolderAreReplacedNeverWrittenThrough)
{
    WriteJpeg("a.jpg", 40, 30);
    WriteJpeg("b.jpg", 50, 30);
    WriteJpeg("c.jpg", 60, 30);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fs::permissions(files.path / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto originals = GalleryTestSnapshot(files.path);
    fs::create_directories(Gallery());
    fs::create_symlink(files.path / "b.jpg", Gallery() / "a.html");
    fs::create_symlink(files.path / "c.jpg", Gallery() / "b.jpg");
    fs::create_symlink(files.path / "a.jpg", Gallery() / "_c.jpg");
    fs::create_hard_link(files.path / "c.jpg", Gallery() / "c.html");
    fs::create_symlink(files.path / "a.jpg", Gallery() / "quorvandale.js");
    fs::create_symlink(Gallery() / "a.html", Gallery() / "dark.css");  // to a page of this run
    OpenFiles();
    auto tool = Tool();
    Run(*tool);

    EXPECT_EQ(GalleryTestSnapshot(files.path), originals);
    EXPECT_TRUE(FailedRows(*tool).empty());
    for (const char* name : {"a.html", "b.jpg", "_c.jpg", "c.html", "quorvandale.js", "dark.css"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Gallery() / name))) << name;
    EXPECT_EQ(fx::ReadText(Gallery() / "dark.css"), fx::ReadText(fs::path(WideToUtf8(kTemplates)) / "Dark.css"));
    EXPECT_EQ(fx::ReadText(Gallery() / "b.jpg"), originals.at("b.jpg").first);
    // c.jpg's thumbnail, at the picture's own size (smaller than the box).
    EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (Gallery() / "_c.jpg").string() + "'"), "60 30");
    EXPECT_NE(Page("a.html").find("src=\"a.jpg\""), std::string::npos);
    ExpectEveryLinkResolves(tool->Home);
}

// Written into the pictures' own folder, a link there under a gallery name is
// the user's: kept as it is, with the row saying so.
TEST_F(CToolWebTest, ALinkAmongThePicturesIsKeptAndWhatItLeadsToToo)
{
    WriteJpeg("a.jpg", 40, 30);
    fx::WriteText(output.path / "notes.txt", "mine");
    fs::create_symlink(output.path / "notes.txt", files.path / "a.html");
    settings.Image = true;  // the link is no item of the gallery, whose name the page would avoid
    OpenFiles();
    auto tool = Tool();
    tool->OutputFolder = files.Wide("");
    Run(*tool);
    EXPECT_EQ(fx::ReadText(output.path / "notes.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(files.path / "a.html"));
    EXPECT_EQ(FailedRows(*tool),
              (std::vector<std::wstring>{L"a.jpg: '" + files.Wide("a.html") +
                                         L"' is kept: the gallery does not replace a file it did not write here. "
                                         L"(failed)"}));
}

// Pictures of one title in three formats (a RAW's JPEG beside it, an edited
// PNG): each has a page and a thumbnail of its own, and shows itself.
TEST_F(CToolWebTest, PicturesOfOneTitleEachShowThemselves)
{
    fx::BmpFixture bmp;
    bmp.width = 40;
    bmp.height = 20;
    for (int row = 0; row < bmp.height; ++row) {
        for (int x = 0; x < bmp.width; ++x)
            bmp.rows.insert(bmp.rows.end(), {0, 0, 255});  // red, stored blue first
        bmp.rows.resize(bmp.rows.size() + fx::BmpStride(bmp.width, 24) - bmp.width * 3);
    }
    Write("photo.bmp", fx::BuildBmp(bmp));
    fx::JpegFixture jpeg;
    jpeg.width = 60;
    jpeg.height = 20;
    for (int i = 0; i < jpeg.width * jpeg.height; ++i)
        jpeg.pixels.insert(jpeg.pixels.end(), {0, 255, 0});
    Write("photo.jpg", fx::BuildJpeg(jpeg));
    fx::PngFixture png;
    png.width = 20;
    png.height = 40;
    for (int i = 0; i < png.width * png.height; ++i)
        png.rows.insert(png.rows.end(), {0, 0, 255});
    Write("photo.png", fx::BuildPng(png));
    OpenFiles();
    auto tool = Tool();
    tool->Sharpen = false;
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());

    // Each tile of the index, in name order: what it links (the BMP, which
    // browsers need not show, itself) and the thumbnail it shows.
    const std::vector<std::wstring> links = Parsed("index.html").links;
    for (const auto& [link, thumbnail] : {std::pair{L"photo.bmp", L"_photo.jpg"},
                                          std::pair{L"photo_(2).html", L"_photo_(2).jpg"},
                                          std::pair{L"photo_(3).html", L"_photo_(3).jpg"}}) {
        const auto tile = std::find(links.begin(), links.end(), link);
        ASSERT_NE(tile, links.end()) << WideToUtf8(link);
        ASSERT_NE(tile + 1, links.end());
        EXPECT_EQ(*(tile + 1), thumbnail);
    }
    // Each thumbnail read back: its picture's shape and colour.
    // Smaller than the box, each keeps its size; red, green and blue.
    const std::string expected[][3] = {{"photo.bmp", "_photo.jpg", "40 20 1 0 0"},
                                       {"photo.jpg", "_photo_(2).jpg", "60 20 0 1 0"},
                                       {"photo.png", "_photo_(3).jpg", "20 40 0 0 1"}};
    for (const auto& [picture, thumbnail, shape] : expected) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(fx::ToolOutput("convert '" + (Gallery() / thumbnail).string() +
                                 "' -format '%w %h %[fx:p{10,10}.r>0.5] %[fx:p{10,10}.g>0.5] "
                                 "%[fx:p{10,10}.b>0.5]' info:"),
                  shape);
        EXPECT_EQ(fx::ReadText(Gallery() / picture), fx::ReadText(files.path / picture));
    }
    // Each page shows its own picture (the BMP's, its thumbnail).
    EXPECT_NE(Page("photo.html").find("src=\"_photo.jpg\""), std::string::npos);
    EXPECT_NE(Page("photo_(2).html").find("src=\"photo.jpg\""), std::string::npos);
    EXPECT_NE(Page("photo_(3).html").find("src=\"photo.png\""), std::string::npos);
    ExpectEveryLinkResolves(tool->Home);
}

// Pictures whose copies come out under one web name (a camera's upper-case
// name beside an edited copy): each copy takes a name of its own, its page
// links it, and the originals stay as they are.
TEST_F(CToolWebTest, PicturesWhoseCopiesShareAWebNameEachShowThemselves)
{
    WriteJpeg("My Photo.JPG", 30, 20);
    WriteJpeg("my_photo.jpg", 50, 20);
    const auto originals = GalleryTestSnapshot(files.path);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    EXPECT_EQ(GalleryTestSnapshot(files.path), originals);

    // The picture already named for the web keeps its name; the others take
    // the next free one.
    const std::string expected[][4] = {{"my_photo.jpg", "my_photo.jpg", "my_photo.html", "50 20"},
                                       {"My Photo.JPG", "my_photo_(2).jpg", "my_photo_(2).html", "30 20"}};
    const std::vector<std::wstring> links = Parsed("index.html").links;
    for (const auto& [picture, copy, page, size] : expected) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(fx::ReadText(Gallery() / copy), fx::ReadText(files.path / picture));
        EXPECT_NE(Page(page).find("src=\"" + copy + "\""), std::string::npos);
        EXPECT_NE(std::find(links.begin(), links.end(), Utf8ToWide(page)), links.end());
        EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (Gallery() / copy).string() + "'"), size);
    }
    ExpectEveryLinkResolves(tool->Home);
}

QV_TEST_STARTS_THREADS(CToolWebTest, ThePreviewLeavesOutTheFilesOfAGalleryWrittenIntoTheFolder);

// The web view's preview of a folder into which a gallery was written (with
// its sub-folders) lists what the writer would walk: the user's files, not
// the gallery's pages, thumbnails and set files; a file of the gallery that
// the user changed since is the user's again.
TEST_F(CToolWebTest, ThePreviewLeavesOutTheFilesOfAGalleryWrittenIntoTheFolder)
{
    WritePhotos(2);
    WritePhotos(1, "trip/");
    fx::WriteText(files.path / "notes.txt", "mine");
    OpenFiles();
    auto tool = Tool();
    tool->OutputFolder = files.Wide("");
    static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
    Run(*tool);
    ASSERT_TRUE(FailedRows(*tool).empty());
    ASSERT_TRUE(fs::is_regular_file(files.path / "_photo01.jpg"));
    ASSERT_TRUE(fs::is_regular_file(files.path / "trip" / "_photo01.jpg"));

    const auto listed = [this](const fs::path& where) {
        QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
        EXPECT_TRUE(folder->OpenPath(FileNameToWide(where.string())));
        CAddressPolicyPreview preview{settings, fx::BuiltInFormats(), nullptr};
        std::vector<std::wstring> names;
        for (const auto& item : preview.Items(*folder, false))
            names.push_back(item->GetFileName());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const bool imagesOnly : {false, true}) {
        SCOPED_TRACE(imagesOnly);
        settings.Image = imagesOnly;
        EXPECT_EQ(listed(files.path), imagesOnly ? (std::vector<std::wstring>{L"photo01.jpg", L"photo02.jpg", L"trip"})
                                                 : (std::vector<std::wstring>{L"notes.txt", L"photo01.jpg",
                                                                              L"photo02.jpg", L"trip"}));
        EXPECT_EQ(listed(files.path / "trip"), std::vector<std::wstring>{L"photo01.jpg"});
    }
    settings.Image = false;
    fx::WriteText(files.path / "photo02.html", "<p>my own page</p>");
    EXPECT_EQ(listed(files.path),
              (std::vector<std::wstring>{L"notes.txt", L"photo01.jpg", L"photo02.html", L"photo02.jpg", L"trip"}));
}

// A picture whose page would be the entry page, and one whose thumbnail
// would be another picture's copy: each takes the next free name.
TEST_F(CToolWebTest, NoPageOrThumbnailTakesTheNameOfAnIndexPageOrACopy)
{
    WriteJpeg("index.jpg", 30, 20);
    WriteJpeg("photo.jpg", 40, 20);
    WriteJpeg("_photo.jpg", 50, 20);
    OpenFiles();
    auto tool = Tool();
    Run(*tool);
    EXPECT_TRUE(FailedRows(*tool).empty());
    const std::vector<std::wstring> links = Parsed("index.html").links;
    for (const wchar_t* link : {L"index_(2).html", L"_index_(2).jpg", L"photo_(2).html", L"_photo_(2).jpg",
                                L"_photo.html", L"__photo.jpg"})
        EXPECT_NE(std::find(links.begin(), links.end(), link), links.end()) << WideToUtf8(link);
    for (const char* name : {"index.jpg", "photo.jpg", "_photo.jpg"})
        EXPECT_EQ(fx::ReadText(Gallery() / name), fx::ReadText(files.path / name)) << name;
    EXPECT_NE(Page("index_(2).html").find("src=\"index.jpg\""), std::string::npos);
    EXPECT_EQ(fx::ToolOutput("identify -format '%w %h' '" + (Gallery() / "_photo_(2).jpg").string() + "'"), "40 20");
    ExpectEveryLinkResolves(tool->Home);
}

// Written twice into the open folder: the second run replaces what the first
// wrote, shows only the pictures, and adds nothing; the pictures stay. With
// the default options, with the auxiliary folder and AutoRun, and with the
// auxiliary folder and a sub-folder.
TEST_F(CToolWebTest, ASecondRunIntoThePicturesFolderUpdatesItsOwnGallery)
{
    struct Case {
        bool auxFolder;
        bool recurse;
        bool autoRun;
        std::size_t rows;
    };
    for (const Case& options : {Case{false, false, false, 3}, Case{true, false, true, 3}, Case{true, true, false, 5}}) {
        SCOPED_TRACE(testing::Message() << options.auxFolder << options.recurse << options.autoRun);
        for (const auto& entry : fs::directory_iterator(files.path))
            fs::remove_all(entry.path());
        WritePhotos(3);
        if (options.recurse)
            WritePhotos(1, "trip/");
        const auto pictures = GalleryTestSnapshot(files.path);
        std::vector<std::string> first;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            OpenFiles();
            auto tool = Tool();
            tool->OutputFolder = files.Wide("");
            tool->AuxFolder = options.auxFolder;
            tool->AutoRun = options.autoRun;
            static_cast<QV::CToolWizardBase&>(*tool).Recurse = options.recurse;
            Run(*tool);
            tool->Finish(false);
            EXPECT_TRUE(FailedRows(*tool).empty());
            EXPECT_EQ(Rows(*tool).size(), options.rows);
            const std::vector<std::string> written = FilesBelow(files.path);
            if (run == 1)
                first = written;
            EXPECT_EQ(written, first);
            EXPECT_EQ(ThumbnailLinks(fx::ParseHtml(Utf8ToWide(fx::ReadText(files.path / "index.html")))),
                      options.recurse ? 4 : 3);
        }
        const auto after = GalleryTestSnapshot(files.path);
        for (const auto& [name, picture] : pictures)
            EXPECT_EQ(after.at(name), picture) << name;
    }
}

// A file of the first run that the user changed is the user's: kept. So are
// all of them once the record of the gallery's files is not the gallery's,
// and that file too.
TEST_F(CToolWebTest, AFileOfAnEarlierGalleryThatTheUserChangedIsKept)
{
    WritePhotos(2);
    settings.Image = true;  // the user's page is no item, whose name the picture's page would avoid
    const auto again = [this] {
        OpenFiles();
        auto tool = Tool();
        tool->OutputFolder = files.Wide("");
        Run(*tool);
        return FailedRows(*tool);
    };
    EXPECT_TRUE(again().empty());
    fx::WriteText(files.path / "photo01.html", "<p>my own page</p>");
    EXPECT_EQ(again(), (std::vector<std::wstring>{L"photo01.jpg: '" + files.Wide("photo01.html") +
                                                  L"' is kept: the gallery does not replace a file it did not "
                                                  L"write here. (failed)"}));
    EXPECT_EQ(fx::ReadText(files.path / "photo01.html"), "<p>my own page</p>");

    const std::vector<std::string> hidden = [this] {
        std::vector<std::string> names = FilesBelow(files.path);
        std::erase_if(names, [](const std::string& name) { return !name.starts_with("."); });
        return names;
    }();
    ASSERT_EQ(hidden.size(), 1u) << "the record of the gallery's files";
    fx::WriteText(files.path / hidden[0], "my notes");
    const std::map<std::string, std::string> before = [this] {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : FilesBelow(files.path))
            bytes[name] = fx::ReadText(files.path / name);
        return bytes;
    }();
    EXPECT_FALSE(again().empty());
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fx::ReadText(files.path / name), bytes) << name;
}

// A page of the user's under the index page's name, among the pictures the
// gallery is written into: it keeps its name and its bytes, and the index
// takes the next free name, which the pages' links (the sub-folder's
// breadcrumbs too) and AutoRun follow; a second run finds the same names.
// With images only, and with every file, where the user's page is one of the
// gallery's files like any other.
TEST_F(CToolWebTest, AUsersPageUnderTheIndexNameKeepsItAndTheIndexTakesAFreeOne)
{
    for (const bool imagesOnly : {true, false}) {
        SCOPED_TRACE(imagesOnly);
        for (const auto& entry : fs::directory_iterator(files.path))
            fs::remove_all(entry.path());
        WritePhotos(2);
        WritePhotos(1, "trip/");
        fx::WriteText(files.path / "index.html", "<p>my own page</p>");
        settings.Image = imagesOnly;
        std::vector<std::string> first;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            OpenFiles();
            auto tool = Tool();
            tool->OutputFolder = files.Wide("");
            tool->AutoRun = true;
            static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
            Run(*tool);
            tool->Finish(false);
            EXPECT_TRUE(FailedRows(*tool).empty());
            EXPECT_EQ(fx::ReadText(files.path / "index.html"), "<p>my own page</p>");
            const std::vector<std::string> written = FilesBelow(files.path);
            if (run == 1)
                first = written;
            EXPECT_EQ(written, first);

            const auto links = [this](const fs::path& page) {
                return fx::ParseHtml(Utf8ToWide(fx::ReadText(files.path / page))).links;
            };
            const auto has = [](const std::vector<std::wstring>& list, const std::wstring& link) {
                return std::find(list.begin(), list.end(), link) != list.end();
            };
            // The pictures, the sub-folder and, with every file, the user's page.
            EXPECT_EQ(ThumbnailLinks(fx::ParseHtml(Utf8ToWide(fx::ReadText(files.path / "index_(2).html")))),
                      imagesOnly ? 3 : 4);
            EXPECT_TRUE(has(links("index_(2).html"), L"trip/index.html"));
            EXPECT_TRUE(has(links("photo01.html"), L"index_(2).html"));
            EXPECT_FALSE(has(links("photo01.html"), L"index.html"));
            for (const char* page : {"trip/index.html", "trip/photo01.html"}) {
                EXPECT_TRUE(has(links(page), L"../index_(2).html")) << page;
                EXPECT_FALSE(has(links(page), L"../index.html")) << page;
            }
            EXPECT_EQ(fx::ReadText(files.path / "Autorun.inf"),
                      "[autorun]\r\nopen=start index_(2).html\r\nicon=qv.ico");
            ExpectEveryLinkResolves(tool->Home, files.path);
        }
    }
}

// On a nearly full disk that reserves no room ahead (FAT through FUSE), the
// gallery's writes fail part-way: every file under a name of the gallery is
// whole, and every one that is not there is on a failed row with the system's
// reason; the index page, written after the pictures' rows, on its own.
TEST_F(CToolWebTest, OnANearlyFullDiskEachFileIsWholeOrItsRowSaysWhy)
{
    const fx::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    // Pictures of noise, each larger than the room left.
    for (const char* name : {"photo01.jpg", "photo02.jpg"}) {
        fx::JpegFixture jpeg;
        jpeg.width = 160;
        jpeg.height = 120;
        for (int i = 0; i < jpeg.width * jpeg.height * 3; ++i)
            jpeg.pixels.push_back(static_cast<uint8_t>((i * 7919 + i / 13 * 104729) % 251));
        Write(name, fx::BuildJpeg(jpeg));
        ASSERT_GT(fs::file_size(files.path / name), 16u * 1024);
    }
    OpenFiles();
    // Room for a few small files.
    const fs::path filler = full.folder.path / "filler";
    fs::resize_file(filler, fs::file_size(filler) - 12 * 1024);
    auto tool = Tool();
    tool->OutputFolder = full.folder.Wide("gallery");
    {
        const fx::NoHardLinks fat;
        Run(*tool);
    }
    const fs::path gallery = full.folder.path / "gallery";
    const fs::path templates = fs::path(WideToUtf8(kTemplates));
    const std::string noRoom = "No space left on device";
    std::map<std::string, std::wstring> rows;
    for (const auto& item : tool->GetItems())
        rows[WideToUtf8(item->name)] = item->message + (item->failed ? L" (failed)" : L"");

    // Each file the gallery writes: whole where it is; else its row says why.
    const auto whole = [&](const std::string& name) {
        const fs::path path = gallery / name;
        if (name.starts_with("_"))
            return fx::ToolOutput("djpeg -outfile /dev/null '" + path.string() + "'") == std::string();
        if (name.ends_with(".html"))
            return fx::ReadText(path).ends_with("</html>\n") &&
                   fx::ParseHtml(Utf8ToWide(fx::ReadText(path))).errors.empty();
        if (name.ends_with(".jpg"))
            return fx::ReadText(path) == fx::ReadText(files.path / name);
        return fx::ReadText(path) == fx::ReadText(templates / (name == "dark.css" ? "Dark.css" : "Quorvandale.js"));
    };
    int missing = 0;
    for (const auto& [name, row] : std::map<std::string, std::string>{
             {"_photo01.jpg", "photo01.jpg"}, {"photo01.html", "photo01.jpg"}, {"photo01.jpg", "photo01.jpg"},
             {"_photo02.jpg", "photo02.jpg"}, {"photo02.html", "photo02.jpg"}, {"photo02.jpg", "photo02.jpg"},
             {"index.html", "index.html"}, {"dark.css", "Dark.css"}, {"quorvandale.js", "Quorvandale.js"}}) {
        SCOPED_TRACE(name);
        if (fs::exists(gallery / name)) {
            EXPECT_TRUE(whole(name));
            continue;
        }
        ++missing;
        ASSERT_TRUE(rows.contains(row));
        EXPECT_TRUE(rows[row].ends_with(L" (failed)")) << WideToUtf8(rows[row]);
        EXPECT_NE(WideToUtf8(rows[row]).find(noRoom), std::string::npos) << WideToUtf8(rows[row]);
    }
    EXPECT_FALSE(fs::exists(gallery / "photo02.jpg")) << "larger than the room left";
    EXPECT_EQ(rows[std::string("index.html")],
              L"Failed to write index file index.html: No space left on device (failed)");
    EXPECT_GE(missing, 3);
    // Nothing else: no temporary file left behind.
    EXPECT_EQ(FilesBelow(gallery).size(), 9u - static_cast<std::size_t>(missing));
}

// On a nearly full disk, a picture too large for the room left is not
// copied; its page, written before, stays, since the index page and its
// neighbours' pages link it, and the picture's row says that the page shows
// no picture. Every other link of the gallery leads to a file.
TEST_F(CToolWebTest, APageWhosePictureCouldNotBeCopiedStaysLinkedAndItsRowSaysItShowsNone)
{
    WriteJpeg("photo01.jpg", 40, 30);
    {
        fx::JpegFixture noise;
        noise.width = 400;
        noise.height = 300;
        uint32_t seed = 12345;
        for (int i = 0; i < noise.width * noise.height * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            noise.pixels.push_back(static_cast<uint8_t>(seed >> 24));
        }
        Write("photo02.jpg", fx::BuildJpeg(noise));
    }
    WriteJpeg("photo03.jpg", 40, 30);
    OpenFiles();
    const std::size_t room = 24 * 4096;
    ASSERT_GT(fs::file_size(files.path / "photo02.jpg"), room);
    const fx::FullFileSystem full(256 * 4096, {}, room);
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    auto tool = Tool();
    tool->OutputFolder = full.folder.Wide("gallery");
    Run(*tool);
    const fs::path gallery = full.folder.path / "gallery";

    EXPECT_EQ(FailedRows(*tool),
              (std::vector<std::wstring>{L"photo02.jpg: Failed to write file: No space left on device; "
                                         L"'photo02.html' shows no picture. (failed)"}));
    EXPECT_FALSE(fs::exists(gallery / "photo02.jpg"));
    ASSERT_TRUE(fs::is_regular_file(gallery / "photo02.html"));
    const auto links = [&](const char* page) { return fx::ParseHtml(Utf8ToWide(fx::ReadText(gallery / page))).links; };
    const auto linked = [&](const char* page) {
        const std::vector<std::wstring> found = links(page);
        return std::find(found.begin(), found.end(), L"photo02.html") != found.end();
    };
    EXPECT_TRUE(linked("index.html"));
    EXPECT_TRUE(linked("photo01.html"));
    EXPECT_TRUE(linked("photo03.html"));
    for (const std::string& name : FilesBelow(gallery)) {
        if (!name.ends_with(".html"))
            continue;
        for (const std::wstring& link : links(name.c_str())) {
            if (link != tool->Home && link != L"photo02.jpg") {
                EXPECT_TRUE(fs::is_regular_file(gallery / WideToUtf8(QV::UrlToPath(link))))
                    << name << " links " << WideToUtf8(link);
            }
        }
    }
}

TEST_F(CToolWebTest, AnEmptyOrRelativeOutputFolderIsRefusedAndNothingIsWritten)
{
    WritePhotos(1);
    OpenFiles();
    for (const wchar_t* folder : {L"", L"gallery"}) {
        auto tool = Tool();
        tool->OutputFolder = folder;
        Run(*tool);
        EXPECT_TRUE(tool->GetItems().empty());
        EXPECT_EQ(tool->OutputFolder, folder);
    }
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, L"No output folder was given: please choose the folder the new files go to.");
    EXPECT_EQ(FilesBelow(files.path), std::vector<std::string>{"photo01.jpg"});
}

TEST_F(CToolWebTest, AutoRunNamesTheEntryPageAndBringsItsIcon)
{
    WritePhotos(1);
    OpenFiles();
    auto tool = Tool();
    tool->OutputFile = L"Gallery.htm";
    tool->FileExt = L".htm";
    tool->AutoRun = true;
    Run(*tool);
    tool->Finish(false);
    EXPECT_EQ(fx::ReadText(Gallery() / "Autorun.inf"), "[autorun]\r\nopen=start gallery.htm\r\nicon=qv.ico");
    EXPECT_TRUE(fs::is_regular_file(Gallery() / "gallery.htm"));
    EXPECT_EQ(fx::ToolOutput("identify -format '%m' '" + (Gallery() / "qv.ico").string() + "'"), "ICO");
    EXPECT_FALSE(fs::exists(Gallery() / "Start.exe")) << "no launcher is shipped";
}

// The AutoRun files are written after the wizard's rows are shown: one that
// cannot be written is told in a box with the system's reason, and nothing
// cut short or temporary is left beside the gallery.
TEST_F(CToolWebTest, AnAutoRunFileThatCannotBeWrittenIsToldWithTheReason)
{
    WritePhotos(1);
    OpenFiles();
    const auto expectTold = [this](const std::wstring& autoRun, const std::string& reason) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].style & MB_ICONMASK, MB_ICONHAND);
        EXPECT_NE(boxes.shown[0].text.find(autoRun + L": Failed to write file: " + Utf8ToWide(reason)),
                  std::wstring::npos)
            << WideToUtf8(boxes.shown[0].text);
    };
    {
        SCOPED_TRACE("a folder in the way");
        auto tool = Tool();
        tool->AutoRun = true;
        Run(*tool);
        fs::create_directory(Gallery() / "Autorun.inf");
        std::vector<std::string> expected = Written();
        tool->Finish(false);
        expectTold(output.Wide("gallery/Autorun.inf"), "Is a directory");
        expected.push_back("qv.ico");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Written(), expected);
        EXPECT_TRUE(fs::is_directory(Gallery() / "Autorun.inf"));
    }
    boxes.shown.clear();
    {
        SCOPED_TRACE("a full disk");
        auto tool = Tool();
        tool->AutoRun = true;
        // The gallery is written while there is room; then the disk is full.
        std::wstring gallery;
        std::vector<std::string> before;
        const auto writeGallery = [&](const fs::path& folder) {
            tool->OutputFolder = gallery = FileNameToWide((folder / "gallery").native());
            Run(*tool);
            before = FilesBelow(folder / "gallery");
        };
        const fx::FullFileSystem full(256 * 4096, writeGallery, 0);
        if (!full.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        ASSERT_TRUE(FailedRows(*tool).empty());
        tool->Finish(false);
        expectTold(gallery + L"/Autorun.inf", "No space left on device");
        // What was there before is all there is: no Autorun.inf cut short, no temporary file.
        EXPECT_EQ(FilesBelow(full.folder.path / "gallery"), before);
    }
}

TEST_F(CToolWebTest, AFolderThatCannotBeMadeIsNamedAndNothingIsWritten)
{
    WritePhotos(2);
    OpenFiles();
    fs::create_directories(Gallery());
    fx::WriteText(Gallery() / "index", "a file where the thumbnails' folder would go");
    auto tool = Tool();
    tool->AuxFolder = true;
    Run(*tool);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"'" + output.Wide("gallery/index") + L"'"), std::wstring::npos)
        << WideToUtf8(boxes.shown[0].text);
    EXPECT_EQ(Written(), (std::vector<std::string>{"index"}));
}

QV_TEST_STARTS_THREADS(CToolWebTest, ACancelInASubFolderStopsTheWholeGallery);

TEST_F(CToolWebTest, ACancelInASubFolderStopsTheWholeGallery)
{
    WritePhotos(2, "a/");
    WritePhotos(8);
    OpenFiles();
    auto tool = Tool();
    static_cast<QV::CToolWizardBase&>(*tool).Recurse = true;
    // The sub-folder comes first: cancelled at its second picture.
    struct CancelAtSecondPicture : fx::RecordingStatus {
        void AddItem(const std::wstring& name) override
        {
            fx::RecordingStatus::AddItem(name);
            cancelled = cancelled || name == L"photo02.jpg";
        }
    } status;
    tool->Process(status);
    EXPECT_EQ(status.Of(L"AddItem"), (std::vector<std::wstring>{L"a", L"photo01.jpg", L"photo02.jpg"}));
    const std::vector<std::string> written = Written();
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](const std::string& name) {
        return name.ends_with("index.html") || name == "photo01.jpg";
    })) << "no index page, nothing of the top folder's pictures";
}

TEST_F(CToolWebTest, FilesThatCannotBeWrittenAreTheRowsErrorsAndTheRunGoesOn)
{
    WritePhotos(2);
    OpenFiles();
    fs::create_directories(Gallery() / "photo01.html");  // a folder where a page goes
    fs::create_directories(Gallery() / "_photo02.jpg");
    fs::create_directories(Gallery() / "quorvandale.js");  // the script the pages link
    auto tool = Tool();
    Run(*tool);
    const std::vector<std::wstring> failed = FailedRows(*tool);
    // Each with the system's reason.
    EXPECT_EQ(failed, (std::vector<std::wstring>{
                          L"photo01.jpg: Failed to write HTML: Is a directory (failed)",
                          L"photo02.jpg: Failed to write thumbnail file _photo02.jpg: Is a directory (failed)",
                          L"Quorvandale.js: Failed to write file: Is a directory (failed)"}));
    EXPECT_TRUE(fs::is_regular_file(Gallery() / "index.html"));
    EXPECT_TRUE(fs::is_regular_file(Gallery() / "photo02.html"));
    EXPECT_TRUE(fs::is_regular_file(Gallery() / "_photo01.jpg"));
}

QV_TEST_STARTS_THREADS(CToolWebTest, AThumbnailOnAFullDiskGivesTheSystemsReason);

// A thumbnail written onto a full disk fails with the system's reason, not
// with what the codec made of the refused write (libjpeg's "out of disk
// space?"), and is not left there.
TEST_F(CToolWebTest, AThumbnailOnAFullDiskGivesTheSystemsReason)
{
    WritePhotos(1);
    OpenFiles();
    const fx::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    auto tool = Tool();
    tool->OutputFolder = full.folder.Wide("gallery");
    fx::RecordingStatus status;
    tool->Process(status);
    // The picture's row gathers the failures of its files, the thumbnail's first.
    std::wstring row;
    for (const std::wstring& error : status.Of(L"SetItemError"))
        if (error.find(L"thumbnail") != std::wstring::npos)
            row = error;
    EXPECT_EQ(row.rfind(L"Failed to write thumbnail file ", 0), 0u) << WideToUtf8(row);
    EXPECT_NE(row.find(L"_photo01.jpg: No space left on device"), std::wstring::npos) << WideToUtf8(row);
    EXPECT_EQ(row.find(L"disk space?"), std::wstring::npos) << WideToUtf8(row);
    const std::vector<std::string> left = fx::ToolFolderFixture::FilesBelow(full.folder.path);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& name) {
        return name.find("_photo01") != std::string::npos || name.ends_with(".TMP");
    }));
}

TEST_F(CToolWebTest, ASetThatCannotBeLoadedWritesNothingAndSaysSo)
{
    WritePhotos(2);
    OpenFiles();
    settings.TemplateSelection = 99;  // past the list, which has shrunk since it was stored
    auto tool = Tool();
    Run(*tool);
    EXPECT_FALSE(fs::exists(Gallery()));
    EXPECT_EQ(FailedRows(*tool), (std::vector<std::wstring>{L"index.html: Failed to write index file " +
                                                            output.Wide("gallery/index.html") + L" (failed)"}));
}

TEST_F(CToolWebTest, OutputPathsFollowTheNameOptions)
{
    OpenFiles();
    auto tool = Tool();
    tool->OutputFolder = L"/Web/Out";
    struct Case {
        bool lowerCase;
        bool removeIllegal;
        std::vector<std::wstring> relative;
        std::wstring name;
        std::wstring extension;
        std::wstring expected;
    } cases[] = {
        {true, true, {L"Top"}, L"My Photo.JPG", L"", L"/Web/Out/my_photo.jpg"},
        {false, false, {L"Top"}, L"My Photo.JPG", L"", L"/Web/Out/My Photo.JPG"},
        {true, false, {L"Top"}, L"My Photo.JPG", L".html", L"/Web/Out/my photo.html"},
        {false, true, {L"Top", L"A&B", L"C'D"}, L"x?.png", L"JPG", L"/Web/Out/A_B/C_D/x_.JPG"},
        {true, true, {L"Top", L"Sub Folder"}, L"a.b.GIF", L"htm", L"/Web/Out/sub_folder/a.b.htm"},
    };
    for (const Case& c : cases) {
        tool->LowerCase = c.lowerCase;
        tool->RemoveIllegal = c.removeIllegal;
        tool->GetRelativePath() = c.relative;
        EXPECT_EQ(tool->MakeOutputPath(c.name, c.extension), c.expected) << WideToUtf8(c.name);
    }
}

TEST_F(CToolWebTest, ThePageExtensionAlwaysStartsWithADot)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"htm", L".htm"}, {L".html", L".html"}, {L"", L"."}, {L"x.htm", L".x.htm"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(CToolWeb::PageExtension(typed), stored) << WideToUtf8(typed);
}

TEST_F(CToolWebTest, TheThumbnailFormatIsTheWebFormatNamedByType)
{
    OpenFiles();
    auto tool = Tool();
    const std::vector<QV::IImageLoaderFactory*> formats = tool->GetThumbnailFormats();
    for (QV::IImageLoaderFactory* format : formats)
        EXPECT_EQ(format->GetFlags() & 0x880, 0x880u) << WideToUtf8(format->GetKey());
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"JPG", L"jpg"}, {L"jpg", L"jpg"}, {L"PNG", L"png"}, {L"BMP", L""}, {L"", L""}};
    for (const auto& [type, extension] : cases) {
        tool->Type = type;
        const int found = tool->FindThumbnailFormat(formats);
        const std::wstring named =
            found < 0 ? L"" : AsciiLowerCase(formats[static_cast<std::size_t>(found)]->GetDefaultExtension());
        EXPECT_EQ(named, extension) << WideToUtf8(type);
    }
    tool->Type = L"PNG";
    tool->SetThumbnailFormat(formats[static_cast<std::size_t>(tool->FindThumbnailFormat(formats))]);
    EXPECT_EQ(AsciiLowerCase(tool->Type), L"png");
    ASSERT_NE(tool->GetThumbnailLoader(), nullptr);
}

TEST_F(CToolWebTest, TheSortListOffersNineOrdersAndAnUnknownOneMatchesNone)
{
    const std::vector<QV::SortChoiceEntry> entries = CToolWeb::GetSortEntries();
    std::vector<int32_t> keys;
    for (const auto& entry : entries)
        keys.push_back(entry.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 17}));
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.text < b.text; }));
    EXPECT_EQ(QV::FindSortChoice(entries, 8), -1);
}

TEST_F(CToolWebTest, TheOptionsAndTheGallerySettingsAreKeptInTheToolsSection)
{
    OpenFiles();
    {
        auto tool = Tool();
        tool->OutputFile = L"start.htm";
        tool->ThumbCX = 160;
        tool->AuxFolder = true;
        tool->Sharpen = false;
        tool->SortOrder = 17;
        tool->m_webSettings.ImageColumns = 7;
        CPropertyArchiveRegistry archive(CToolWeb::GetSection(), true);
        tool->Write(archive);
    }
    auto tool = Tool();
    CPropertyArchiveRegistry archive(CToolWeb::GetSection(), false);
    ASSERT_TRUE(archive.IsOpen());
    tool->Read(archive);
    EXPECT_EQ(tool->OutputFile, L"start.htm");
    EXPECT_EQ(tool->OutputFolder, output.Wide("gallery"));
    EXPECT_EQ(tool->ThumbCX, 160);
    EXPECT_TRUE(tool->AuxFolder);
    EXPECT_FALSE(tool->Sharpen);
    EXPECT_EQ(tool->SortOrder, 17u);
    EXPECT_EQ(tool->m_webSettings.ImageColumns, 4) << "the gallery settings come from the web view";
    ASSERT_TRUE(archive.StartReadSection(L"Options"));
    CWebSettings stored;
    stored.Read(archive);
    EXPECT_EQ(stored.ImageColumns, 7);
}

TEST_F(CToolWebTest, StoredThumbnailSidesOutOfBoundsAreNotTaken)
{
    OpenFiles();
    {
        CPropertyArchiveRegistry archive(CToolWeb::GetSection(), true);
        archive.WriteLong(L"ThumbCX", 0);
        archive.WriteLong(L"ThumbCY", 100000);
    }
    auto tool = Tool();
    CPropertyArchiveRegistry archive(CToolWeb::GetSection(), false);
    tool->Read(archive);
    EXPECT_EQ(tool->ThumbCX, 80);
    EXPECT_EQ(tool->ThumbCY, 80);
}

TEST(OutputPaths, NamesArePrefixedAndPutInSubFolders)
{
    std::wstring path = L"/web/a.jpg";
    QV::PrefixFileName(path, L"_");
    EXPECT_EQ(path, L"/web/_a.jpg");
    path = L"a.jpg";
    QV::PrefixFileName(path, L"_");
    EXPECT_EQ(path, L"_a.jpg");
    QV::PrependPath(path, L"../");
    EXPECT_EQ(path, L"../_a.jpg");

    const struct {
        std::wstring path;
        bool isFilePath;
        std::wstring expected;
    } cases[] = {
        {L"a.jpg", false, L"thumbs/a.jpg"},
        {L"/web/a.jpg", true, L"/web/thumbs/a.jpg"},
        {L"a.jpg", true, L"thumbs/a.jpg"},
        {L"/a.jpg", true, L"/thumbs/a.jpg"},
    };
    for (const auto& c : cases) {
        std::wstring placed = c.path;
        QV::PutInSubFolder(L"thumbs", placed, c.isFilePath);
        EXPECT_EQ(placed, c.expected) << WideToUtf8(c.path);
    }
}

} // namespace
