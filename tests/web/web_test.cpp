// The gallery's page generators over a folder of pictures and a templates
// folder of the test's own, each run as a request runs it.
#include "web/web.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

#include "base/file_fixtures.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "formats/image_loader_registry.h"
#include "formats/png_fixture.h"
#include "platform/text.h"
#include "web/url_properties.h"
#include "web/web_buffer.h"
#include "web/web_settings.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;

struct Served {
    std::string bytes;
    std::wstring mimeType;
};

// Lays out a templates folder "t", a file beside it that must stay out of reach, and a folder with
// one picture and one text file. Serve then runs a page generator to its end and collects what it
// wrote, with the services pointing at this layout.
class WebTest : public ::testing::Test {
protected:
    WebTest()
    {
        fs::create_directories(temp.path / "t" / "sub");
        fs::create_directories(temp.path / kPhotos);
        Template("a.ini", "[Template]\nIndex=index.html\nImage=image.html\n");
        Template("style.css", "body { }");
        Template("index.html", "BODY[{{Body}}]");
        Template("image.html", "IMAGE[{{Image}}]");
        Template("text.txt", "plain words");
        Template("page.HTM", "DELAY[{{Delay}}]");
        Template("sub/inner.css", "p { }");
        fx::WriteText(temp.path / "secret.txt", "secret");
        // The target lies next to "t", so this name looks harmless inside the folder but leads out
        // of it.
        fs::create_symlink(temp.path / "secret.txt", temp.path / "t" / "out.txt");
        // A relative target is resolved from the link's own folder, so this one ends at t/text.txt
        // and stays inside.
        fs::create_symlink("text.txt", temp.path / "t" / "in.txt");
        fx::WriteBytes(temp.path / kPhotos / "p.png", fx::BuildPng({.width = 40, .height = 30}));
        fx::WriteText(temp.path / kPhotos / "notes.txt", "not a picture");
        settings.ImageColumns = 2;
        settings.ImageRows = 2;
        // Selections are indexes. The folder holds one .ini file and, at its top level, one style
        // sheet, so 0 picks the only choice of each.
        settings.TemplateSelection = 0;
        settings.StyleSheetSelection = 0;
    }

    void Template(const std::string& name, const std::string& text) { fx::WriteText(temp.path / "t" / name, text); }
    std::wstring Photos() const { return temp.Wide(kPhotos); }

    // The query of a preview address: the settings and the values given.
    std::wstring Query(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) const
    {
        CURLProperties query;
        settings.Write(query);
        for (const auto& [name, value] : values)
            query.WriteString(name, value);
        return query.ToString();
    }

    // What the page serves for the query, run as the request's thread runs it.
    static Served Serve(const std::wstring& pageName, const std::wstring& query)
    {
        // The generator writes into this buffer and the loop below drains it. Render has returned
        // by then and the buffer is expected to be finished, so no second thread is needed to read
        // it.
        QV::RefPtr<WebBuffer> buffer(new QV::RefObj<WebBuffer>());
        std::unique_ptr<Web> generator(Web::Create(pageName, buffer));
        generator->SetQuery(query);
        EXPECT_EQ(generator->Render(), S_OK);
        EXPECT_TRUE(buffer->IsFinished());
        Served served{{}, generator->MimeType()};
        char piece[4096];
        ULONG read = 0;
        // The call that ends the loop can still deliver bytes, so its piece is appended
        // afterwards. This relies on every call setting the count, as a stale one would add the
        // previous piece twice.
        while (buffer->Read(read, piece, sizeof piece) == S_OK)
            served.bytes.append(piece, read);
        served.bytes.append(piece, read);
        return served;
    }

    // The blanks, ampersand and quote make each use of this folder in a query or a page also a
    // test of its escaping.
    static constexpr const char* kPhotos = "a b&'c";
    fx::TempFolder temp;
    std::unique_ptr<ImageLoaderRegistry> registry = std::make_unique<ImageLoaderRegistry>();
    // Declared after temp and registry, which its function reads each time it is called, so it is
    // destroyed before them.
    QV::Seam<std::function<WebPageServices()>>::Scoped services{
        g_WebPageServices, [this] { return WebPageServices{registry.get(), nullptr, nullptr, temp.Wide("t/")}; }};
    CWebSettings settings;
};

TEST_F(WebTest, PagesAreMadeByExactNameAndUnknownNamesGetTheIndexPage)
{
    const struct {
        const wchar_t* name;
        // typeid of the dereferenced generator gives the dynamic type, so a class derived from the
        // expected one fails too. The lower-case "index" row shows that case matters: it falls
        // back to WebDefault like any unknown name.
        const std::type_info& type;
    } cases[] = {
        {L"Default", typeid(WebDefault)},   {L"Index", typeid(WebIndex)},   {L"Image", typeid(WebImage)},
        {L"Template", typeid(WebTemplate)}, {L"Thumbnail", typeid(WebThumbnail)}, {L"File", typeid(WebFile)},
        {L"Nothing", typeid(WebDefault)},   {L"index", typeid(WebDefault)},
    };
    for (const auto& c : cases) {
        QV::RefPtr<WebBuffer> buffer(new QV::RefObj<WebBuffer>());
        std::unique_ptr<Web> generator(Web::Create(c.name, buffer));
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(typeid(*generator), c.type) << QV::Platform::WideToUtf8(c.name);
    }

    const std::wstring query = Query({{L"loc", Photos()}});
    const Served index = Serve(L"Default", query);
    EXPECT_EQ(index.mimeType, L"text/html");
    EXPECT_NE(index.bytes.find("Thumbnail?"), std::string::npos) << index.bytes;
    EXPECT_EQ(Serve(L"Nothing", query).bytes, index.bytes);
}

TEST_F(WebTest, FileAndTemplateServeOnlyRegularFilesInsideTheTemplatesFolder)
{
    const struct {
        const char* name;
        const wchar_t* query;  // null: no "name" at all
        std::string file;
        // For page.HTM the two columns differ: "File" hands out the raw text, while "Template"
        // fills in the Delay field with 2000, the default that the query carries. The row
        // "sub/../text.txt" is refused although it would end inside the folder, so a step up in
        // the name is enough to refuse it. A link, by contrast, is judged by where it leads.
        std::string page;  // through "Template"
    } cases[] = {
        {"no name: the default file", nullptr, "plain words", ""},
        {"a file", L"text.txt", "plain words", "plain words"},
        {"a file in a sub-folder", L"sub/inner.css", "p { }", "p { }"},
        {"a link that stays inside", L"in.txt", "plain words", "plain words"},
        {"a template page", L"page.HTM", "DELAY[{{Delay}}]", "DELAY[2000]"},
        {"a step up", L"../secret.txt", "", ""},
        {"a step up and back in", L"sub/../text.txt", "", ""},
        {"an absolute name", L"/etc/passwd", "", ""},
        {"a link out", L"out.txt", "", ""},
        {"a folder", L"sub", "", ""},
        {"a missing file", L"gone.txt", "", ""},
    };
    for (const auto& c : cases) {
        const std::wstring query =
            c.query == nullptr ? Query({{L"loc", Photos()}}) : Query({{L"name", c.query}, {L"loc", Photos()}});
        // A refusal is an empty body and not a failed call: Serve still expects S_OK and a
        // finished buffer for these rows.
        EXPECT_EQ(Serve(L"File", query).bytes, c.file) << c.name;
        EXPECT_EQ(Serve(L"Template", query).bytes, c.page) << c.name;
    }
    const std::wstring absolute = temp.Wide("t/text.txt");
    EXPECT_EQ(Serve(L"File", Query({{L"name", absolute}})).bytes, "") << "an absolute name inside the folder";
}

TEST_F(WebTest, FilesCarryTheTypeTheirNameTells)
{
    const struct {
        const wchar_t* name;
        const wchar_t* type;
    } cases[] = {{L"text.txt", L"text/plain"}, {L"style.css", L"text/css"}, {L"x.unknown-type", L"text"}};
    // No file x.unknown-type exists, so its row shows that the type comes from the name alone and
    // that "text" is the fallback.
    for (const auto& c : cases)
        EXPECT_EQ(Serve(L"File", Query({{L"name", c.name}})).mimeType, c.type) << QV::Platform::WideToUtf8(c.name);
}

TEST_F(WebTest, ThumbnailsAndImagePagesServeOnlyWhatTheGalleryLists)
{
    // Images alone: the text file is not listed.
    settings.Image = true;
    const struct {
        const char* name;
        std::wstring folder;
        // The name "../a b&'c/p.png" leads back to the very picture that the first row serves, and
        // the absolute name does too. Both are refused because they are not names in the gallery's
        // list.
        std::wstring file;
        bool served;
    } cases[] = {
        {"a listed picture in a folder with blanks, '&' and '\\''", Photos(), L"p.png", true},
        {"a file the gallery does not list", Photos(), L"notes.txt", false},
        {"a step out of the folder", Photos(), L"../a b&'c/p.png", false},
        {"an absolute name", Photos(), temp.Wide(std::string(kPhotos) + "/p.png").c_str(), false},
        {"a missing file", Photos(), L"gone.png", false},
        {"a missing folder", temp.Wide("gone"), L"p.png", false},
    };
    for (const auto& c : cases) {
        const std::wstring query = Query({{L"loc", c.folder}, {L"Name", c.file}, {L"bg", L"255"}});
        const Served thumbnail = Serve(L"Thumbnail", query);
        // The type is the same for refused names, so only the empty body tells a refusal apart.
        EXPECT_EQ(thumbnail.mimeType, L"image/jpeg") << c.name;
        if (c.served) {
            ASSERT_GT(thumbnail.bytes.size(), 4u) << c.name;
            // A JPEG stream opens with FF D8 FF and closes with FF D9. Checking both ends shows
            // that the PNG was encoded anew and that the stream was not cut short.
            EXPECT_EQ(thumbnail.bytes.substr(0, 3), "\xFF\xD8\xFF") << c.name;
            EXPECT_EQ(thumbnail.bytes.substr(thumbnail.bytes.size() - 2), "\xFF\xD9") << c.name;
        } else {
            EXPECT_EQ(thumbnail.bytes, "") << c.name;
        }
        const std::string page = Serve(L"Image", query).bytes;
        // A served page must start with the template's text at position 0, and a refused one must
        // not contain it anywhere.
        EXPECT_EQ(page.find("IMAGE["), c.served ? 0u : std::string::npos) << c.name << ": " << page;
    }
}

} // namespace
