/*
 * Does the chores that image loaders have in common, from counted memory and extension texts to
 * reference slots and damage notes kept inside the statistics text. CopyImageToSink feeds a sink
 * row by row and leaves through ReportCancelled when the status asks it to stop.
 * CLoadBase::RoundTrip joins a loader's own Write and Read through one block of memory, while
 * WritingAs answers with the encoding that WriteAs stored, if the format agrees.
 */
#include "formats/image_loader.h"

#include <cwchar>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "base/process_globals.h"
#include "base/stream_blob.h"
#include "formats/loader_texts.h"
#include "platform/text.h"

namespace QV {

uint8_t* AllocByteBuffer(std::size_t n) { return static_cast<uint8_t*>(AllocCounted(n)); }

CountedBytes AllocZeroed(std::size_t n)
{
    CountedBytes bytes(AllocByteBuffer(n));
    std::memset(bytes.get(), 0, n);
    return bytes;
}

} // namespace QV

std::wstring AsciiLowerCase(std::wstring_view text)
{
    std::wstring lower(text);
    // Plain arithmetic keeps the result independent of the locale, so a key is folded the same way
    // when registered and when looked up.
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

std::wstring AsciiUpperCase(std::wstring_view text)
{
    std::wstring upper(text);
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper;
}

std::vector<std::wstring> SplitExtensionList(std::wstring_view list)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (start <= list.size()) {
        // The minimum turns npos into the list's size; otherwise comma + 1 would wrap to 0 and the
        // loop would start over. "JPG,,JPE" has commas at 3 and 4: the piece at 4 is empty and
        // skipped, and start ends at 9, past the size of 8.
        const std::size_t comma = std::min(list.find(L',', start), list.size());
        if (comma > start)
            pieces.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

std::wstring LoadFormatString(UINT id) { return g_Application.GetString(id); }

std::size_t PeekStreamBytes(QV::IStreamIn& stream, void* bytes, std::size_t count)
{
    const ULONGLONG start = stream.Seek(FILE_CURRENT, 0);
    DWORD read = 0;
    // A failed read counts as no bytes, whatever it left in the counter, and the position is still
    // restored below.
    if (!stream.Read(bytes, static_cast<DWORD>(count), &read))
        read = 0;
    stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(start));
    return std::min<std::size_t>(read, count);
}

void ReleaseLoaderRef(QV::IImageLoader*& slot)
{
    // The slot is emptied before the release, so nothing that runs during the deletion finds the
    // old pointer in it.
    if (slot != nullptr)
        std::exchange(slot, nullptr)->Release();
}

void AssignLoaderRef(QV::IImageLoader*& slot, QV::IImageLoader* loader)
{
    // Taking the new reference first matters when the slot already holds this loader: releasing
    // its last reference first would delete it.
    if (loader != nullptr)
        loader->AddRef();
    ReleaseLoaderRef(slot);
    slot = loader;
}

namespace {
}

namespace {
constexpr const wchar_t* kDamagedStatisticsMark = L", damaged: ";
}

std::wstring DamagedStatistics(const std::wstring& statistics, const std::string& message)
{
    return statistics + kDamagedStatisticsMark + QV::Platform::Utf8ToWide(message);
}

bool IsDamagedStatistics(const std::wstring& statistics) { return statistics.find(kDamagedStatisticsMark) != std::wstring::npos; }

std::wstring DamageInStatistics(const std::wstring& statistics)
{
    const std::size_t mark = statistics.find(kDamagedStatisticsMark);
    if (mark == std::wstring::npos)
        return {};
    // The first mark counts, so a message that contains the mark itself comes back whole. "24 bit,
    // damaged: bad CRC" gives "bad CRC".
    return statistics.substr(mark + std::wcslen(kDamagedStatisticsMark));
}

void ReportCancelled(QV::IStatus& status) { status.SetItemError(g_Application.GetString(QV::kCanceledTextId)); }

bool CopyImageToSink(const QV::Image& image, QV::IImageStream& sink, QV::IStatus& status)
{
    for (const QV::Page& page : image.Pages) {
        sink.CreatePage(page.GetRect(), page.GetFormat(), true);
        if (QV::IsPalettedFormat(page.GetFormat()))
            sink.SetPalette(page.GetPalette());
        const uint32_t flags = page->Flags;
        if (flags & QV::PageFlagTransparentColor)
            sink.SetTransparentColor(page->TransparentColor);
        if (flags & QV::PageFlagBackgroundColor)
            sink.SetBackgroundColor(page->BackgroundColor);
        if (flags & QV::PageFlagFrameDelay)
            sink.SetFrameDelay(static_cast<int>(page->FrameDelay));
        // Unlike the optional values above, this is sent for every page, as 0 when the masked bits
        // are clear.
        sink.SetDisposalMethod(static_cast<int>((flags & QV::PageFlagDisposalMask) >> QV::PageFlagDisposalShift));
        const int height = page.GetHeight();
        for (int y = 0; y < height; ++y) {
            if (status.IsCancelled()) {
                // The current page gets no Finish on this way out; pages before it are already
                // complete.
                ReportCancelled(status);
                return false;
            }
            sink.SetLine(y, page.GetRow(y));
        }
        sink.Finish();
    }
    return true;
}

const QV::SourceEncoding* CLoadBase::WritingAs(std::wstring_view key) const
{
    // The pointer leads into m_writeAs, so it holds only until the next WriteAs.
    return m_writeAs && AsciiLowerCase(m_writeAs->Format) == AsciiLowerCase(key) ? &*m_writeAs : nullptr;
}

bool CLoadBase::RoundTrip(const QV::Image& source, QV::Image& target, QV::IStatus& status)
{
    try {
        QV::Blob blob;
        // The stream keeps a pointer to the blob, which is declared first and therefore destroyed
        // last.
        QV::StreamBlob stream(&blob);
        if (!Write(std::wstring(), stream, source, status))
            return false;
        // Writing moves the position on, and Read decodes from wherever the stream stands.
        stream.Seek(FILE_BEGIN, 0);
        QV::ImageStream<QV::IImageStream, 1> sink(target);
        return Read(std::wstring(), stream, sink, status);
    } catch (const std::exception& error) {
        // A load_cancelled is no std::exception and would pass through this handler.
        status.SetItemError(QV::Platform::Utf8ToWide(error.what()));
        return false;
    }
}
