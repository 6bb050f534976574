/*
 * Runs the JPEG tool over small generated files and compares the stored coefficients before and
 * after, so that a loss too small to see still fails a test. A test typically writes a file into
 * the temporary folder, calls Run, which opens that folder, sets the options and processes it, and
 * then reads the result back under the same name, since the tool works in place. The rows Run
 * leaves hold the message of each file. Where jpegtran can be run, its output is the reference for
 * the same transformation.
 */
#include "tools/tool_jpeg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/damaged_jpeg.h"
#include "formats/jpeg_coefficients.h"
#include "formats/jpeg_fixture.h"
#include "formats/png_fixture.h"
#include "base/property_archive_registry.h"
#include "tools/tool_folder_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::Bytes;

// Every segment before the first scan but the JFIF header, as marker and bytes.
std::vector<std::pair<int, Bytes>> Segments(const Bytes& file)
{
    std::vector<std::pair<int, Bytes>> found;
    // Starts after the two bytes of the start-of-image marker and stops at 0xDA, the start of the
    // first scan, as the coded data behind it is no longer a chain of segments.
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA;) {
        const int marker = file[at + 1];
        // The stored length counts its own two bytes but not the marker's. For a segment at 2 with
        // length 16 the body is bytes 6 to 19 and the next marker stands at 20.
        const std::size_t length = (file[at + 2] << 8) | file[at + 3];
        const Bytes body(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        const bool jfif = marker == JPEG_APP0 && body.size() >= 5 && std::string(body.begin(), body.begin() + 4) == "JFIF";
        // Tables and frame headers are stepped over as well: they may change when the same
        // coefficients are coded again, while comments and application segments have to survive.
        if (!jfif && (marker == JPEG_COM || (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15)))
            found.emplace_back(marker, body);
        at += 2 + length;
    }
    return found;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class CToolJpegTest : public fx::ToolFolderFixture {
protected:
    // The tool over every file of the open folder with the options `set`.
    template <typename Set>
    void Run(Set set)
    {
        // The folder is opened again at each call, so a test can write its file anew and run in a
        // loop.
        OpenFiles();
        CToolJpeg tool(state, fx::BuiltInFormats());
        set(tool);
        tool.Process(tool);
        rows = Rows(tool);
    }
    Bytes Read(const std::string& name) const { return fx::ReadBytes(files.path / name); }

    std::optional<Bytes> Jpegtran(const Bytes& file, const std::vector<std::string>& arguments)
    {
        // No value when jpegtran cannot be run or fails: callers then leave the comparison out
        // instead of failing.
        const auto run = fx::RunJpegTool("jpegtran", files, file, arguments);
        if (!run || !run->succeeded)
            return std::nullopt;
        return Bytes(run->output.begin(), run->output.end());
    }

    std::vector<std::wstring> rows;
};

TEST_F(CToolJpegTest, TheFirstTransformationSetInTheTablesOrderIsTheOneApplied)
{
    const struct {
        const char* name;
        // The options are set in the order given here, which is not the order of precedence: in
        // "half and left" Rotate270 is set first and Rotate180 still wins. A null entry sets
        // nothing.
        bool CToolJpeg::*options[2];
        JpegTransform expected;
    } cases[] = {
        {"none", {nullptr, nullptr}, JpegTransformNone},
        {"mirror and turn", {&CToolJpeg::MirrorLR, &CToolJpeg::Rotate90}, JpegTransformFlipH},
        {"top-bottom and half", {&CToolJpeg::Rotate180, &CToolJpeg::MirrorTB}, JpegTransformFlipV},
        {"half and left", {&CToolJpeg::Rotate270, &CToolJpeg::Rotate180}, JpegTransformRotate180},
        {"left", {&CToolJpeg::Rotate270, nullptr}, JpegTransformRotate270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolJpeg tool(state, fx::BuiltInFormats());
        for (bool CToolJpeg::*option : c.options)
            if (option != nullptr)
                tool.*option = true;
        // The choice depends on the options alone; no folder is open yet.
        EXPECT_EQ(tool.GetTransform().Code, c.expected);
    }

    // On a file: the mirror only, as jpegtran mirrors.
    const Bytes file = fx::BuildJpeg({.width = 48, .height = 32});
    Write("a.jpg", file);
    Run([](CToolJpeg& tool) { tool.MirrorLR = tool.Rotate90 = true; });
    if (const auto theirs = Jpegtran(file, {"-flip", "horizontal"}))
        fx::ExpectSameCoefficients(Read("a.jpg"), *theirs);
    // Holds without jpegtran too: had the turn been applied as well, the width would be 32.
    EXPECT_EQ(fx::ReadCoefficients(Read("a.jpg")).width, 48);
}

TEST_F(CToolJpegTest, NoOptionsRewriteTheSameCoefficientsWithEverySegment)
{
    fx::JpegFixture fixture;
    fixture.width = 32;
    fixture.height = 16;
    // The lengths are given because the literals hold zero bytes: without the 20 the first would
    // end after "Exif". The two APP1 segments stand apart and the numbers are out of order, so
    // sorting or merging them would show.
    fixture.markers = {
        {JPEG_APP0 + 1, Text(std::string("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20))},
        {JPEG_COM, Text("a comment")},
        {JPEG_APP0 + 13, Text(std::string("Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\0", 26))},
        {JPEG_APP0 + 1, Text(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34))},
        {JPEG_APP0 + 15, Text("maker's own")},
    };
    const Bytes file = fx::BuildJpeg(fixture);
    Write("a.jpg", file);
    Run([](CToolJpeg&) {});
    const Bytes rewritten = Read("a.jpg");
    fx::ExpectSameCoefficients(rewritten, file);
    EXPECT_EQ(Segments(rewritten), Segments(file)) << "every segment, in its place";
    // Two empty lists would be equal as well, so the count is checked.
    EXPECT_EQ(Segments(file).size(), 5u);
    EXPECT_EQ(rows, std::vector<std::wstring>{L"a.jpg: "});
}

TEST_F(CToolJpegTest, GreyscaleKeepsTheLuminanceOfColourAndChangesNothingElse)
{
    const struct {
        const char* name;
        fx::JpegFixture fixture;
        std::size_t components;
    } cases[] = {
        {"colour", {.width = 32, .height = 16, .components = 3}, 1},
        {"grey", {.width = 32, .height = 16, .components = 1}, 1},
        {"CMYK", {.width = 32, .height = 16, .components = 4}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = fx::BuildJpeg(c.fixture);
        Write("a.jpg", file);
        Run([](CToolJpeg& tool) { tool.GreyScale = true; });
        const fx::Coefficients before = fx::ReadCoefficients(file);
        const fx::Coefficients after = fx::ReadCoefficients(Read("a.jpg"));
        ASSERT_EQ(after.components.size(), c.components);
        EXPECT_TRUE(after.components[0] == before.components[0]) << "the luminance as it was";
        // Grey and CMYK pictures must keep every component; the colour one goes from three to one,
        // where the first alone can be compared.
        if (c.components == before.components.size()) {
            EXPECT_TRUE(after.components == before.components);
        }
    }
}

TEST_F(CToolJpegTest, DropEdgeTrimsTheBlocksATurnCannotMoveAndWithoutItTheyStay)
{
    // 4:2:0: blocks of 16 x 16, neither side a whole number of them.
    const Bytes file = fx::BuildJpeg({.width = 40, .height = 27});
    for (const bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "kept");
        Write("a.jpg", file);
        Run([drop](CToolJpeg& tool) { tool.Rotate90 = true, tool.DropEdge = drop; });
        const fx::Coefficients turned = fx::ReadCoefficients(Read("a.jpg"));
        // The source's height becomes the width: of its 27 rows one whole block of 16 can be
        // turned and the other 11 are dropped. The 40 columns become the height and stay, as their
        // partial block ends up at the bottom edge, where a partial block may stand.
        EXPECT_EQ(turned.width, drop ? 16 : 27);
        EXPECT_EQ(turned.height, 40);
        std::vector<std::string> arguments = {"-rotate", "90"};
        if (drop)
            arguments.push_back("-trim");
        if (const auto theirs = Jpegtran(file, arguments))
            fx::ExpectSameCoefficients(Read("a.jpg"), *theirs);
    }
}

TEST_F(CToolJpegTest, OptimizeAndProgressiveCodeTheSameCoefficientsAgain)
{
    const Bytes file = fx::BuildJpeg({.width = 128, .height = 96, .quality = 95});
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "optimised");
        Write("a.jpg", file);
        Run([progressive](CToolJpeg& tool) { tool.Optimize = !progressive, tool.Progressive = progressive; });
        const Bytes coded = Read("a.jpg");
        fx::ExpectSameCoefficients(coded, file);
        EXPECT_EQ(fx::ReadCoefficients(coded).progressive, progressive);
        EXPECT_LT(coded.size(), file.size()) << "tables made for the file";
    }
}

TEST_F(CToolJpegTest, AFileThatIsNoJpegKeepsItsBytesAndGetsTheLibrarysMessage)
{
    const Bytes png = fx::BuildPng({});
    Write("a.jpg", png);
    // A good file behind the bad one shows that a failure does not end the run.
    Write("b.jpg", fx::BuildJpeg({}));
    Run([](CToolJpeg& tool) { tool.Rotate180 = true; });
    EXPECT_EQ(Read("a.jpg"), png);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], L"a.jpg: Not a JPEG file: starts with 0x89 0x50 (failed)");
    EXPECT_EQ(rows[1], L"b.jpg: ");
}

// A JPEG cut short turns without loss of what can be read of it, but the new
// file looks whole, its missing rows grey: its row says it was damaged. One
// with other bytes inside its data cannot be turned without loss and stays.
TEST_F(CToolJpegTest, ACutJpegIsTurnedAndItsRowSaysItIsDamaged)
{
    // A folder apart from `files`, whose content would otherwise be opened and turned too.
    const fx::TempFolder work;
    const std::optional<fx::DamagedJpegs> jpegs = fx::MakeDamagedJpegs(work);
    if (!jpegs)
        GTEST_SKIP() << "cjpeg is not installed";
    Write("cut.jpg", jpegs->cut);
    Write("junk.jpg", jpegs->junkInside);
    Run([](CToolJpeg& tool) { tool.Rotate90 = true; });
    ASSERT_EQ(rows.size(), 2u);
    // Marked as failed although the file was replaced; the junk one is marked so too but keeps its
    // bytes.
    EXPECT_EQ(rows[0], L"cut.jpg: The picture is damaged (Premature end of JPEG file): the new file holds only what "
                       L"could be read of it. (failed)");
    EXPECT_EQ(fx::ReadCoefficients(Read("cut.jpg")).width, jpegs->height) << "turned all the same";
    EXPECT_EQ(rows[1], L"junk.jpg: Unsupported marker type 0x04 (failed)");
    EXPECT_EQ(Read("junk.jpg"), jpegs->junkInside);
}

// The user's cancel is seen only as the walk reports the file just turned:
// that file is done and says so, so that a second run does not turn it twice.
TEST_F(CToolJpegTest, AFileTurnedBeforeTheCancelShowsDone)
{
    class CancelOnFirstItem final : public IToolProgressView {
    public:
        explicit CancelOnFirstItem(CToolWizardBase& tool) : m_tool(tool) {}
        void SetMessageLine(const std::wstring&) override {}
        void SetStatusLine(const std::wstring&) override {}
        // Cancels from inside Process, at the first item the tool reports, so no second thread is
        // needed.
        void SetItemBar(int) override { m_tool.SetCancelled(true); }
        void SetPercentText(const std::wstring&) override {}
        void SetProgressBar(int) override {}
        void PumpMessages() override {}

    private:
        CToolWizardBase& m_tool;
    };
    const Bytes file = fx::BuildJpeg({.width = 48, .height = 32});
    Write("a.jpg", file);
    Write("b.jpg", file);
    OpenFiles();
    CToolJpeg tool(state, fx::BuiltInFormats());
    tool.Rotate90 = true;
    CancelOnFirstItem view(tool);
    tool.SetProgressView(&view);
    tool.Process(tool);

    EXPECT_EQ(Rows(tool), std::vector<std::wstring>{L"a.jpg: "});
    // The source is 48 x 32; a second turn would have brought the width back to 48.
    EXPECT_EQ(fx::ReadCoefficients(Read("a.jpg")).width, 32) << "turned once";
    EXPECT_EQ(Read("b.jpg"), file);
}

TEST_F(CToolJpegTest, TheOptionsTravelThroughTheToolsSection)
{
    CToolJpeg stored(state, fx::BuiltInFormats());
    stored.Rotate270 = stored.Optimize = stored.Recurse = true;
    {
        // The block ends the writing archive before the same section is opened for reading.
        CPropertyArchiveRegistry archive(CToolJpeg::GetSection(), true);
        stored.Write(archive);
    }
    CToolJpeg read(state, fx::BuiltInFormats());
    CPropertyArchiveRegistry archive(CToolJpeg::GetSection(), false);
    ASSERT_TRUE(archive.IsOpen());
    read.Read(archive);
    EXPECT_TRUE(read.Rotate270 && read.Optimize && read.Recurse);
    // The options left off are checked as well, so a value stored under another option's name
    // would show.
    EXPECT_FALSE(read.MirrorLR || read.Rotate90 || read.DropEdge || read.GreyScale || read.Progressive);
}

} // namespace
