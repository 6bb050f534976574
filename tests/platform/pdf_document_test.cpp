/*
 * Writes small PDF documents through a callback and checks the outcome from outside, with the
 * pdfinfo tool. Each page is drawn through the document's cairo context and closed with ShowPage,
 * and Finish ends the document. The second test uses a callback that refuses the data.
 */
#include "platform/pdf_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "base/file_fixtures.h"
#include "base/tool_output.h"
#include "platform/cairo_dc.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;
namespace fx = QV::Test;

QV_SUITE_STARTS_THREADS(PdfDocument);

TEST(PdfDocument, PagesOfTheirOwnSizesReadBackWithPdfinfo)
{
    fx::TempFolder temp;
    std::string bytes;
    {
        PdfDocument document([&](const unsigned char* data, std::size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
                             595, 842);
        document.SetTitle(L"Proofs — 2026");
        CairoDC(document.GetCairoContext()).FillSolidRect(RECT{10, 10, 100, 100}, 0);
        document.ShowPage();
        // The new size is set after the first page is closed and before the second is drawn, so it
        // applies to the second alone.
        document.SetPageSize(842, 595);
        CairoDC(document.GetCairoContext()).FillSolidRect(RECT{10, 10, 100, 100}, 0);
        document.ShowPage();
        document.Finish();
    }
    // The temporary stream closes at the end of this statement, so pdfinfo reads a complete file.
    std::ofstream(temp.path / "out.pdf", std::ios::binary) << bytes;
    const auto info = fx::ToolOutput("pdfinfo -f 1 -l 2 '" + temp.Native("out.pdf") + "'");
    if (!info)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_EQ(fx::ToolOutputField(*info, "Pages"), "2");
    // The first 13 characters are just the size; pdfinfo may add a paper name such as "(A4)" after
    // it.
    EXPECT_EQ(fx::ToolOutputField(*info, "Page    1 size").substr(0, 13), "595 x 842 pts");
    EXPECT_EQ(fx::ToolOutputField(*info, "Page    2 size").substr(0, 13), "842 x 595 pts");
    EXPECT_EQ(fx::ToolOutputField(*info, "Title"), "Proofs — 2026");
}

TEST(PdfDocument, AWriterThatFailsFailsTheDocument)
{
    PdfDocument document([](const unsigned char*, std::size_t) { return false; }, 100, 100);
    CairoDC(document.GetCairoContext()).FillSolidRect(RECT{0, 0, 10, 10}, 0);
    document.ShowPage();
    // The refused write is reported here, as an exception; the drawing and ShowPage before it must
    // not throw.
    EXPECT_THROW(document.Finish(), std::runtime_error);
}

} // namespace
