// An image sink for loader tests: answers the loader's questions as the test
// sets them, records every call as one line ("CreatePage: 0,0,4,3 format 8",
// "SetLine: 2", "Finish") and keeps what it was given (pages with palettes and
// rows, texts, properties, metadata) for the test to compare. Like the plain
// sinks, SetLine copies a whole padded row (QV::CalcStride bytes), so a loader
// that hands over a shorter buffer shows up under the sanitizers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/stream.h"
#include "imaging/image_properties.h"
#include "imaging/image_stream.h"
#include "imaging/meta_data.h"
#include "imaging/pixel_format.h"

namespace QV::Test {

// Stores each loader call twice over: as a text line in calls, which keeps the order across
// operations, and for many operations as data in a public field that a test can compare directly.
// CreatePage appends a page, and SetLine and SetPalette then work on the last page, so a loader
// has to create a page before it sends rows or a palette. The loader's questions are answered from
// plain fields that the test sets before loading, and asking them leaves no line in calls. Of
// picks the lines of one operation back out of the log.
class RecordingSink : public IImageStream {
public:
    struct PageRecord {
        RECT rect{};
        PixelFormat format = PixelFormat24;
        bool rowsInOrder = false;
        std::vector<uint32_t> palette;
        std::vector<std::vector<uint8_t>> rows;  // by y from the top; empty until delivered
        int Width() const { return rect.right - rect.left; }
        int Height() const { return rect.bottom - rect.top; }
    };

    // The answers to the loader's questions.
    SIZE thumbnailSize{0, 0};
    bool thumbnail = false;
    bool continueAfterMetaData = true;
    bool wantOriginalStream = false;

    // In call order, each either "operation: arguments" or the bare operation name; Of relies on
    // exactly these two forms.
    std::vector<std::wstring> calls;
    std::vector<PageRecord> pages;
    std::vector<MetaData> metaData;  // SetMetaData entries, then SetDescription's two
    std::vector<uint8_t> originalStream;
    int originalStreamKind = 0;
    std::wstring statistics;
    std::wstring loaderName;
    ImageProperties properties;
    // The union of the flags of all AddImageFlags calls; the single values are in calls.
    uint32_t imageFlags = 0;
    int finishes = 0;

    void CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder) override
    {
        PageRecord page;
        page.rect = rect;
        page.format = format;
        page.rowsInOrder = rowsInOrder;
        // A rectangle with no height or a negative one gets no rows; without the check, a negative
        // height would turn into a huge unsigned size.
        page.rows.resize(static_cast<std::size_t>(page.Height() > 0 ? page.Height() : 0));
        pages.push_back(std::move(page));
        Record(L"CreatePage", std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," +
                                  std::to_wstring(rect.right) + L"," + std::to_wstring(rect.bottom) + L" format " +
                                  std::to_wstring(format) + (rowsInOrder ? L"" : L" any order"));
    }
    void SetLine(int y, const uint8_t* row) override
    {
        // Needs an earlier CreatePage, as back() on an empty vector is undefined.
        PageRecord& page = pages.back();
        const auto stride = static_cast<std::size_t>(CalcStride(page.format, page.Width()));
        // A row outside the page is not stored but still logged, so the test can see the stray y.
        // A row sent twice keeps the later content and logs both calls.
        if (y >= 0 && static_cast<std::size_t>(y) < page.rows.size())
            page.rows[static_cast<std::size_t>(y)].assign(row, row + stride);
        Record(L"SetLine", std::to_wstring(y));
    }
    void SetPalette(const uint32_t* palette) override
    {
        PageRecord& page = pages.back();
        // The page's format decides how many entries are read, so the loader's array must hold at
        // least that many.
        page.palette.assign(palette, palette + GetPaletteSize(page.format));
        Record(L"SetPalette", std::to_wstring(page.palette.size()));
    }
    void Finish() override
    {
        ++finishes;
        calls.push_back(L"Finish");
    }
    SIZE GetThumbnailSize() override { return thumbnailSize; }
    bool IsThumbnail() override { return thumbnail; }
    bool ContinueAfterMetaData() override { return continueAfterMetaData; }
    bool WantOriginalStream() override { return wantOriginalStream; }
    // Page flags are kept only as text in calls, not in the PageRecord.
    void AddPageFlags(uint32_t flags) override { Record(L"AddPageFlags", Hex(flags)); }
    void AddImageFlags(uint32_t flags) override
    {
        imageFlags |= flags;
        Record(L"AddImageFlags", Hex(flags));
    }
    void SetFrameDelay(int delay) override { Record(L"SetFrameDelay", std::to_wstring(delay)); }
    void SetDisposalMethod(int method) override { Record(L"SetDisposalMethod", std::to_wstring(method)); }
    void SetBackgroundColor(COLORREF color) override { Record(L"SetBackgroundColor", Hex(color)); }
    void SetTransparentColor(COLORREF color) override { Record(L"SetTransparentColor", Hex(color)); }
    void SetStatistics(const std::wstring& text) override
    {
        statistics = text;
        Record(L"SetStatistics", text);
    }
    void SetLoaderName(const std::wstring& text) override
    {
        loaderName = text;
        Record(L"SetLoaderName", text);
    }
    void SetProperties(const ImageProperties& record) override
    {
        properties = record;
        calls.push_back(L"SetProperties");
    }
    // Keeps the stream's whole content, read from its start.
    void SetMetaDataFromStream(IStreamIn& stream, int kind) override
    {
        originalStream.clear();
        originalStreamKind = kind;
        // The loader may have read part of the stream already, so go back to the start before
        // copying.
        stream.Seek(FILE_BEGIN, 0);
        uint8_t buffer[65536];
        DWORD read = 0;
        // Ends at a failed read or one of zero bytes; what was read until then is kept.
        while (stream.Read(buffer, sizeof buffer, &read) && read > 0)
            originalStream.insert(originalStream.end(), buffer, buffer + read);
        Record(L"SetMetaDataFromStream", L"kind " + std::to_wstring(kind) + L", " +
                                             std::to_wstring(originalStream.size()) + L" bytes");
    }
    void SetMetaData(const MetaData& entry) override
    {
        metaData.push_back(entry);
        Record(L"SetMetaData", L"kind " + std::to_wstring(entry.Kind) + L", " + std::to_wstring(entry.Data.Size()) +
                                   L" bytes");
    }
    void SetDescription(const MetaData& iptc, const MetaData& xmp) override
    {
        // Both entries are added even when they are empty, so after this call iptc is second to
        // last and xmp last.
        metaData.push_back(iptc);
        metaData.push_back(xmp);
        calls.push_back(L"SetDescription");
    }

    // The recorded arguments of one operation, e.g. Of(L"SetLine").
    std::vector<std::wstring> Of(const std::wstring& operation) const
    {
        std::vector<std::wstring> result;
        // The colon keeps longer names apart: Of(L"SetMetaData") does not pick up
        // "SetMetaDataFromStream: ...". A bare call such as "Finish" gives an empty string, so the
        // size of the result still counts the calls.
        const std::wstring prefix = operation + L": ";
        for (const auto& call : calls)
            if (call == operation)
                result.emplace_back();
            else if (call.rfind(prefix, 0) == 0)
                result.push_back(call.substr(prefix.size()));
        return result;
    }

private:
    void Record(const wchar_t* operation, const std::wstring& text)
    {
        calls.push_back(std::wstring(operation) + L": " + text);
    }
    static std::wstring Hex(uint32_t value)
    {
        // Room enough: "0x", at most eight digits and the terminator take 11 characters. There is
        // no zero padding, so 255 becomes "0xff".
        wchar_t text[16];
        std::swprintf(text, 16, L"0x%x", value);
        return text;
    }
};

} // namespace QV::Test
