/*
 * Checks image saving, metadata, rotation, serialising and searching, and writes the findings as
 * HTML to a TestHost. MakeSelfTests sets up the list and its order; RunSelfTests gives each test a
 * heading and a paragraph and goes on after one that throws. The check helpers write only on a
 * mismatch and do not stop the test, so a checking test that passes leaves its paragraph empty.
 * The format tests check nothing: they write tables and images for the reader to judge.
 */
#include "web/self_tests.h"

#include <exception>

#include "base/blob.h"
#include "base/path_helpers.h"
#include "base/referenced.h"
#include "base/search_criteria.h"
#include "base/search_node_list.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "base/stream_resource.h"
#include "base/text_format.h"
#include "base/xml_escape.h"
#include "folder/folder_item.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"
#include "imaging/image_stream.h"
#include "platform/system_info.h"
#include "platform/system_time.h"
#include "platform/text.h"
#include "platform/tick_count.h"

namespace {

using QV::IImageLoaderFactory;

// A memory stream's whole content as written so far; the blob is trimmed.
bool IsEmptyOutput(QV::StreamBlob& stream, const QV::Blob& bytes)
{
    // Closing comes first, so that the size is that of the finished output. The callers rely on it
    // too: they read the same blob back after this call.
    stream.Close(nullptr);
    return bytes.Size() == 0;
}

// Calls visit(factory) for every format whose flags hold all of `flags`, in
// the registry's order.
template <typename Visit>
void ForEachFormatWith(const ImageLoaderRegistry& registry, uint32_t flags, Visit visit)
{
    registry.ForEachFactory([&](IImageLoaderFactory* factory) {
        // A format must hold all the bits asked for; 0 asks for none, so every format is visited.
        if ((factory->GetFlags() & flags) == flags)
            visit(*factory);
    });
}

// One cell per format: its title and the test image after a trip through it.
void WriteFormatCells(TestHost& host, uint32_t flags)
{
    host.Write(L"<table><tr>");
    ForEachFormatWith(host.GetRegistry(), flags, [&](const IImageLoaderFactory& format) {
        // Nothing is saved here: each img address leads back to the program's own scheme, and the
        // TestImage page gets the format's key in its query when the view fetches it. The key is
        // made fit for the address first, then for the HTML around it.
        host.Write(QV::Format(L"<td>%s<br/><img src='QV231:///TestImage?Loader=%s' /></td>",
                              QV::XmlEscape(format.GetTitle()), QV::XmlEscape(QV::PathToUrl(format.GetKey()))));
    });
    host.Write(L"</tr></table>");
}

} // namespace

void TestBase::Fail(TestHost& host, const std::wstring& text) { host.Write(text + L"<BR>"); }

void TestBase::CheckInt(TestHost& host, int expected, int got, const std::wstring& text)
{
    if (expected != got)
        host.Write(QV::Format(L"%s Expected %d, Got %d<BR>", text, expected, got));
}

void TestBase::CheckString(TestHost& host, const std::wstring& expected, const std::wstring& got,
                           const std::wstring& text)
{
    if (expected != got)
        host.Write(QV::Format(L"%s Expected %s, Got %s<BR>", text, QV::XmlEscape(expected), QV::XmlEscape(got)));
}

void TestBase::CheckImages(TestHost& host, const QV::Image& expected, const QV::Image& got, const std::wstring& text)
{
    if (!expected.IsEqual(got))
        host.Write(QV::Format(L"%s<BR>Expected:<BR>%s<BR>Got:<BR>%s<BR>", text, QV::XmlEscape(expected.FormatSummary()),
                              QV::XmlEscape(got.FormatSummary())));
}

QV::Image TestImage::LoadTestImage(const ImageLoaderRegistry& registry)
{
    QV::StreamResource resource;
    CLoadAny loader(registry);
    QV::Image image;
    // A failed read gives a blank image instead of an error; the page counts that several tests
    // check first are there to show it.
    if (!loader.ReadImage(L"JPG", resource, image, QV::g_NullStatus))
        return QV::Image();
    return image;
}

// Writes the test image as JPG into memory, reads it back and compares. A failed step is reported
// and the next is still tried, so one broken write can give several messages.
void TestSaveImage::Run(TestHost& host)
{
    const QV::Image image = LoadTestImage(host.GetRegistry());
    CheckInt(host, 1, static_cast<int>(image.Pages.size()), L"Created image should have 1 page");
    CLoadAny loader(host.GetRegistry());
    QV::Blob bytes;
    QV::StreamBlob output(&bytes);
    if (!loader.Write(L"JPG", output, image, QV::g_NullStatus))
        Fail(host, L"Thumb should have loaded");
    if (IsEmptyOutput(output, bytes))
        Fail(host, L"Saved image should be of length");
    QV::StreamConstBlob input(bytes);
    QV::Image reloaded;
    if (!loader.ReadImage(L"JPG", input, reloaded, QV::g_NullStatus))
        Fail(host, L"Image cannot be reloaded");
    CheckImages(host, image, reloaded, L"Images should be the same after reload");
}

void TestMetaData::Run(TestHost& host)
{
    constexpr uint32_t kWritesMetaData = IImageLoaderFactory::FlagCanWrite | IImageLoaderFactory::FlagMetaData;
    // Only formats that both write and keep metadata are tried, each with a freshly loaded image,
    // so that no description carries over from the format before.
    ForEachFormatWith(host.GetRegistry(), kWritesMetaData, [&](const IImageLoaderFactory& format) {
        QV::Image image = LoadTestImage(host.GetRegistry());
        CheckInt(host, 1, static_cast<int>(image.Pages.size()), L"Created image should have 1 page");

        const std::wstring extension = format.GetDefaultExtension();
        // The line breaks test a description of several lines, and the tick count makes the text
        // vary between runs, so that a description already in the image is unlikely to pass for
        // it.
        const std::wstring text = QV::Format(L"Description\nText\n%s -- %d", extension,
                                             static_cast<int>(QV::Platform::GetTickCount()));
        CPropertyServerIPTC server(image);
        server.SetDescription(text);
        server.CopyToImage(image);
        // Checked before saving, so that a description that was never set is told from one lost in
        // the file.
        CheckString(host, text, image.GetDescription(), L"Description could not be set for image type");

        const QV::RefPtr<QV::IImageLoader> loader(format.CreateLoader());
        QV::Blob bytes;
        QV::StreamBlob output(&bytes);
        if (!loader->Write(extension, output, image, QV::g_NullStatus))
            Fail(host, L"Image could not be saved");
        if (IsEmptyOutput(output, bytes))
            Fail(host, L"Saved image should be of length");
        QV::StreamConstBlob input(bytes);
        QV::Image reloaded;
        bool read = false;
        {
            QV::ImageStream<QV::IImageStream, 1> sink(reloaded);
            read = loader->Read(extension, input, sink, QV::g_NullStatus);
        }
        if (!read)
            Fail(host, L"Image cannot be reloaded");
        CheckString(host, text, reloaded.GetDescription(), L"Images description should be the same after reload. ");
    });
}

// Four quarter turns make 360 degrees, so the result must equal the start: a 640 x 480 image
// becomes 480 x 640, and is back to its first size after every second turn.
void TestLossLessJpeg::Run(TestHost& host)
{
    const QV::Image image = LoadTestImage(host.GetRegistry());
    QV::Image turned = image;
    for (int turn = 0; turn < 4; ++turn) {
        QV::Image next;
        turned.CopyExtraInfo(next);
        // Chosen anew each turn: an image that carries its JPEG file goes through TransformJpeg,
        // any other through RotateRight.
        if (turned.HasMetaData(QV::MetaDataJpegFile)) {
            QV::ImageStream<QV::IImageStream, 1> sink(next);
            // Declared last, the scope is destroyed before the sink it was given, and both are
            // gone before next is assigned to turned.
            QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, sink, turned, QV::g_NullStatus);
            QV::TransformJpeg(turned, scope);
        } else {
            QV::Image::RotateRight(turned, next, QV::g_NullStatus);
        }
        turned = next;
    }
    CheckImages(host, image, turned, L"Images should be the same after 4*90 rotations");
}

void TestSerialize::Run(TestHost& host)
{
    const QV::Image image = LoadTestImage(host.GetRegistry());
    CheckInt(host, 1, static_cast<int>(image.Pages.size()), L"Created image should have 1 page");
    QV::ImageArchive archive;
    image.Serialize(archive);
    // The count is tied to what Serialize writes: a node added to or taken from the top level
    // needs a new number here.
    CheckInt(host, 3, static_cast<int>(archive.Root().Children.size()), L"Image archive should have 3 sub nodes");
    const QV::Blob stored = QV::ImageArchive::StoreImage(image);
    if (stored.Size() == 0)
        Fail(host, L"Saved image should be of length");
    QV::Image reloaded;
    QV::ImageArchive::RestoreImage(stored, reloaded);
    if (!image.IsEqual(reloaded))
        Fail(host, L"Image cannot be reloaded");
}

void TestSearch::Run(TestHost& host)
{
    // The rows fix these rules: an empty expression matches nothing, a word is found inside a
    // longer text and whatever its case, and "or" works in small letters as AND and NOT do in
    // capitals. In row 9 both words are found, but the second is negated, so the whole is false.
    const struct {
        const wchar_t* expression;
        const wchar_t* text;
        bool match;
        const wchar_t* message;
    } expressions[] = {
        {L"", L"abc", false, L"1. False positive"},
        {L"abc", L"ABC", true, L"2. Match failed"},
        {L"abc", L"BEFORE ABC AFTER", true, L"3. Match failed"},
        {L"NOT abc", L"before abc after", false, L"4. False positive"},
        {L"abc or efg", L"before abc after", true, L"5. Match failed"},
        {L"abc or efg", L"before efg after", true, L"6. Match failed"},
        {L"abc AND efg", L"before abc after", false, L"7. False positive"},
        {L"abc AND efg", L"before abc middle efg after", true, L"8. Match failed"},
        {L"abc AND NOT efg", L"before abc middle efg after", false, L"9. False positive"},
        {L"abc AND NOT efg", L"before abc middle xxx after", true, L"10. Match failed"},
    };
    for (const auto& c : expressions) {
        QV::CSearchNodeList list;
        list.Parse(c.expression);
        if (list.Match(c.text) != c.match)
            Fail(host, c.message);
    }

    const QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
    QV::SearchCriteria byText(L"ABC");
    // Three states of the item are tried: as created, with its description cleared, and with the
    // text inside a longer one. Only the last may match.
    if (byText.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"1. False positive on description");
    (*item->m_image).Description.clear();
    if (byText.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"2. False positive on description");
    (*item->m_image).Description = L"Something before ABC Something after";
    if (!byText.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"3. Match on description failed");

    // The two differ only in the fourth argument, 0 for larger and 1 for smaller. The sizes tried,
    // 2048 and 512, lie on either side of their limit, so each size must match exactly one of
    // them.
    QV::SearchCriteria larger(L"", false, true, 0, 1, false, 0, false, 0, 0);
    QV::SearchCriteria smaller(L"", false, true, 1, 1, false, 0, false, 0, 0);
    item->m_size = 2048;
    if (!larger.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"1. Match on size failed");
    if (smaller.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"2. False positive on size");
    item->m_size = 512;
    if (larger.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"3. False positive on size");
    if (!smaller.MatchItem(*item, nullptr, nullptr))
        Fail(host, L"4. Match on size failed");
}

void TestImageFormats::Run(TestHost& host)
{
    WriteFormatCells(host, IImageLoaderFactory::FlagCanWrite | IImageLoaderFactory::FlagWebFormat);
}

// Asks for one flag fewer than TestImageFormats, so its table holds all of that one's formats and
// perhaps more.
void TestImageFormatSaves::Run(TestHost& host) { WriteFormatCells(host, IImageLoaderFactory::FlagCanWrite); }

void TestListFormats::Run(TestHost& host)
{
    host.Write(L"<table>");
    host.Write(L"<tr><td>Format</td><td>Types</td><td>Description</td><td>Supports save</td><td>Supports "
               L"Metadata</td></tr>");
    ForEachFormatWith(host.GetRegistry(), 0, [&](const IImageLoaderFactory& format) {
        std::wstring types;
        // The separator goes in front of each type but the first: JPG and JPEG give "jpg, jpeg".
        for (const std::wstring& extension : SplitExtensionList(format.GetExtensions()))
            types += (types.empty() ? L"" : L", ") + AsciiLowerCase(extension);
        const uint32_t flags = format.GetFlags();
        host.Write(QV::Format(L"<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>",
                              QV::XmlEscape(format.GetTitle()), QV::XmlEscape(types),
                              QV::XmlEscape(format.GetDescription()),
                              (flags & IImageLoaderFactory::FlagCanWrite) != 0 ? L"Yes" : L"",
                              (flags & IImageLoaderFactory::FlagMetaData) != 0 ? L"Yes" : L""));
    });
    host.Write(L"</table>");
}

// The report follows this order, and a test class left out of the list is not run.
std::vector<std::unique_ptr<TestBase>> MakeSelfTests()
{
    std::vector<std::unique_ptr<TestBase>> tests;
    tests.push_back(std::make_unique<TestSaveImage>());
    tests.push_back(std::make_unique<TestMetaData>());
    tests.push_back(std::make_unique<TestLossLessJpeg>());
    tests.push_back(std::make_unique<TestSerialize>());
    tests.push_back(std::make_unique<TestSearch>());
    tests.push_back(std::make_unique<TestImageFormats>());
    tests.push_back(std::make_unique<TestImageFormatSaves>());
    tests.push_back(std::make_unique<TestListFormats>());
    return tests;
}

void RunSelfTests(TestHost& host, const std::vector<std::unique_ptr<TestBase>>& tests)
{
    for (const std::unique_ptr<TestBase>& test : tests) {
        host.Write(L"<p><h2>" + test->GetName() + L"</h2></p>\n");
        host.Write(L"<p>\n");
        try {
            // An exception ends only this test: its message goes into the paragraph, the closing
            // tag is still written and the next test runs. What does not derive from
            // std::exception passes through to the caller.
            test->Run(host);
        } catch (const std::exception& error) {
            host.Write(L"Exception: " + QV::XmlEscape(QV::Platform::AnsiToWide(error.what())));
        }
        host.Write(L"</p>\n");
    }
}

std::wstring ReportDateLines()
{
    SYSTEMTIME now{};
    QV::Platform::FileTimeToSystemTime(QV::Platform::GetLocalFileTime(), now);
    // The time is already local, so it needs no shift. The year is cut to two digits, 2031 to 31.
    // __DATE__ is the day this file was compiled, which a build that leaves the file alone does
    // not move.
    return QV::Format(L"<P><B>Report Date:</B>\t %02d:%02d:%02d%02d/%02d/%02d<br>\n", now.wHour, now.wMinute,
                      now.wSecond, now.wMonth, now.wDay, now.wYear % 100) +
           L"<B>Build Date:</B>\t " + QV::Platform::Utf8ToWide(__DATE__) + L"</P>\n";
}
