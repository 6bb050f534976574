// The built-in test page and its image page, each requested through the
// program's URL scheme as a web view requests them, over every format the
// program has and over fake formats that fail in known ways.
#include "web/test_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "base/process_globals.h"
#include "base/stream_blob.h"
#include "base/status.h"
#include "formats/fake_loader.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "web/html_page.h"
#include "web/plug_protocol.h"
#include "web/recording_protocol_sink.h"
#include "web/web.h"
#include "web/web_buffer.h"
#include "support/test_labels.h"

namespace {

using QV::IImageLoaderFactory;
using QV::Test::FakeFormat;
using QV::Test::FakeLoaderFactory;

struct Answer {
    std::string bytes;
    std::wstring mimeType;
};

class TestPagesTest : public ::testing::Test {
protected:
    // The format services the program installs at start-up (the lossless
    // re-write of a JPEG-backed image among them), with the XMP Toolkit they
    // read descriptions with. Both stay for the rest of the test program, as
    // they stay for the program's run: later suites load images through them.
    static void SetUpTestSuite()
    {
        QV::Platform::InitialiseXmpToolkit();
        QV::InstallFormatServices();
    }

    TestPagesTest() { RegisterWebPages(g_WebPageGenerators); }
    ~TestPagesTest() override { CPlugProtocol::WaitForGenerations(); }

    // What a web view receives for the address.
    Answer Request(const std::wstring& url)
    {
        auto sink = std::make_shared<QV::Test::RecordingProtocolSink>();
        QV::RefPtr<CPlugProtocol> protocol(new QV::RefObj<CPlugProtocol>());
        EXPECT_EQ(protocol->Start(url, sink, sink, 0, 0), S_OK);
        EXPECT_EQ(sink->WaitForResult(), S_OK);
        Answer answer;
        for (const auto& call : sink->CallsOf("Progress"))
            if (call.code == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE)
                answer.mimeType = call.text;
        char piece[4096];
        for (;;) {
            ULONG read = 0;
            const HRESULT result = protocol->Read(piece, sizeof piece, read);
            answer.bytes.append(piece, read);
            if (result != S_OK)
                break;
        }
        // The request ends as a web view ends it: the buffer lets the protocol go.
        protocol->Terminate(0);
        return answer;
    }

    // The report's paragraph under the heading, without the paragraph marks.
    static std::string Section(const std::string& report, const std::string& heading)
    {
        const std::string start = "<p><h2>" + heading + "</h2></p>\n<p>\n";
        const std::size_t at = report.find(start);
        if (at == std::string::npos)
            return "(no section " + heading + ")";
        const std::size_t from = at + start.size();
        return report.substr(from, report.find("</p>\n", from) - from);
    }

    // A registry of the built-in formats and, when given, one fake format.
    void UseRegistry(FakeFormat* fake)
    {
        registry = std::make_unique<ImageLoaderRegistry>();
        if (fake != nullptr)
            registry->Register(std::make_unique<FakeLoaderFactory>(*fake));
    }

    std::unique_ptr<ImageLoaderRegistry> registry = std::make_unique<ImageLoaderRegistry>();
    QV::Seam<std::function<WebPageServices()>>::Scoped services{
        g_WebPageServices, [this] { return WebPageServices{registry.get(), nullptr, nullptr, {}}; }};
};

constexpr const char* kChecks[] = {"Test Saving Images", "Test Image MetaData", "Test Loss-less Jpeg",
                                   "Test Serialize", "Test Search"};

QV_SUITE_STARTS_THREADS(TestPagesTest);

TEST_F(TestPagesTest, WithEveryFormatTheReportHoldsOnlyHeadingsAndTheFormatTables)
{
    const Answer answer = Request(L"QV231:///Test");
    EXPECT_EQ(answer.mimeType, L"text/html");
    const std::string& report = answer.bytes;
    EXPECT_EQ(report.rfind("<html><body><H1>Test Results</H1>\n<P><B>Report Date:</B>\t ", 0), 0u) << report;
    // The build date is the web library's own compile date, which need not be this file's: a build
    // can cross midnight, or take one of the two from a cache.
    EXPECT_TRUE(std::regex_search(report, std::regex("<B>Build Date:</B>\t [A-Z][a-z]{2} [ 0-3][0-9] [0-9]{4}</P>\n")))
        << report;
    for (const char* heading : kChecks)
        EXPECT_EQ(Section(report, heading), "") << heading;

    // Every format is listed, and every writable one shows the test image.
    const QV::Test::ParsedPage page = QV::Test::ParseHtml(QV::Platform::Utf8ToWide(report));
    std::size_t writable = 0;
    registry->ForEachFactory([&](IImageLoaderFactory* format) {
        EXPECT_TRUE(page.HasText(format->GetTitle())) << QV::Platform::WideToUtf8(format->GetKey());
        writable += (format->GetFlags() & IImageLoaderFactory::FlagCanWrite) != 0 ? 1 : 0;
    });
    std::size_t images = 0;
    for (const std::wstring& link : page.links)
        images += link.rfind(L"QV231:///TestImage?Loader=", 0) == 0 ? 1 : 0;
    EXPECT_GT(writable, 5u);
    EXPECT_GT(images, writable);  // the saves' cells, and the browser formats' cells before them
    EXPECT_NE(page.links.end(), std::find(page.links.begin(), page.links.end(), L"QV231:///TestImage?Loader=JointPhotographicExpertsGroupJFIF"));
}

TEST_F(TestPagesTest, AFormatThatFailsShowsItsLineOrItsExceptionAndTheNextTestRuns)
{
    FakeFormat fake;
    fake.key = L"FAKE";
    fake.title = L"Fake <&> format";
    fake.extensions = L"FKE,FK2";
    fake.defaultExtension = L"fke";
    fake.mimeType = L"image/x-fake";
    fake.flags = IImageLoaderFactory::FlagCanWrite | IImageLoaderFactory::FlagMetaData;
    fake.magic = "fake";  // what it writes, read back without the description

    const struct {
        const char* name;
        bool throws;
        std::string line;
    } cases[] = {
        {"drops the description", false, "Images description should be the same after reload.  Expected Description"},
        {"throws on reading", true, "Exception: Invalid File"},
    };
    for (const auto& c : cases) {
        fake.throwOnRead = c.throws;
        UseRegistry(&fake);
        const std::string report = Request(L"QV231:///Test").bytes;
        EXPECT_EQ(Section(report, "Test Image MetaData").rfind(c.line, 0), 0u) << c.name << "\n" << report;
        EXPECT_EQ(Section(report, "Test Loss-less Jpeg"), "") << c.name;
        EXPECT_NE(report.find("<tr><td>Fake &lt;&amp;&gt; format</td><td>fke, fk2</td>"), std::string::npos)
            << c.name << "\n" << report;
        EXPECT_NE(report.find("</table></p>\n</body></html>"), std::string::npos) << c.name;
    }
}

TEST_F(TestPagesTest, TheImagePageServesBrowserFormatsAsTheyAreAndOthersAsPng)
{
    const struct {
        const wchar_t* url;
        const wchar_t* mimeType;  // null: nothing served
        std::string start;
    } cases[] = {
        {L"QV231:///TestImage", L"image/jpeg", "\xFF\xD8"},
        {L"QV231:///TestImage?Loader=PNG", L"image/png", "\x89PNG"},
        {L"QV231:///TestImage?Loader=BMP", L"image/png", "\x89PNG"},
        {L"QV231:///TestImage?Loader=TIF", L"image/png", "\x89PNG"},
        {L"QV231:///TestImage?Loader=NOSUCHFORMAT", nullptr, ""},
    };
    for (const auto& c : cases) {
        const std::string url = QV::Platform::WideToUtf8(c.url);
        const Answer answer = Request(c.url);
        if (c.mimeType == nullptr) {
            EXPECT_EQ(answer.bytes, "") << url;
            continue;
        }
        EXPECT_EQ(answer.mimeType, c.mimeType) << url;
        ASSERT_EQ(answer.bytes.rfind(c.start, 0), 0u) << url;
        // The picture reads back at the test image's size.
        CLoadAny loader(*registry);
        QV::Image served;
        QV::Image original;
        QV::Blob bytes;
        QV::StreamBlob input(&bytes);
        DWORD written = 0;
        input.Write(answer.bytes.data(), static_cast<DWORD>(answer.bytes.size()), &written);
        input.Seek(FILE_BEGIN, 0);
        ASSERT_TRUE(loader.ReadImage(L"", input, served, QV::g_NullStatus)) << url;
        QV::Image::LoadFromResource(original, *registry);
        ASSERT_FALSE(original.Pages.empty());
        EXPECT_EQ(served.GetFirstPage().GetWidth(), original.GetFirstPage().GetWidth()) << url;
        EXPECT_EQ(served.GetFirstPage().GetHeight(), original.GetFirstPage().GetHeight()) << url;
    }
}

} // namespace
