// Resamples a page whose rows arrive one at a time from the top, to the same
// pixels as QV::Image::Resample gives for the whole page: each row goes
// through the horizontal pass as it comes, and each output row is made as
// soon as the rows it draws on have passed, from a ring of the few
// horizontally scaled rows still needed. A decoder can so hand its rows
// straight to the resampler, and neither the decoded page nor the whole
// intermediate image ever exists: on a large photograph that saves most of
// the time, which went into first touches of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "base/referenced.h"
#include "imaging/image_surface_lock.h"
#include "imaging/page.h"
#include "imaging/resample.h"
#include "platform/win_types.h"

namespace QV {

class Image;

class RowResampler {
public:
    // A source page of sourceSize to a 24-bit page of outputSize (both at
    // least 1 a side), added to `target`, with the resampler's kernel
    // `kernelIndex`.
    RowResampler(SIZE sourceSize, SIZE outputSize, int kernelIndex, Image& target);
    ~RowResampler();
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;

    // The next source row: row `y` of the lock's page, which may be a band of
    // a few rows that the caller refills.
    void AddRow(IImageSurfaceLock& source, int y);
    // Every source row has come and every output row is made.
    bool IsComplete() const { return m_nextOutput == m_outputSize.cy; }
    // The output page (in the target image).
    const Page& GetPage() const { return m_page; }

private:
    void ScaleBlock();
    void MakeReadyOutputRows();
    uint32_t* RingRow(int sourceRow) const;

    SIZE m_sourceSize;
    SIZE m_outputSize;
    bool m_avx2;
    ContributorTable m_columns;
    ContributorTable m_rows;        // source row numbers, not offsets
    std::vector<int32_t> m_lastRow;  // per output row, the last source row it reads
    int m_ringRows = 0;
    std::vector<uint32_t> m_ring;       // m_ringRows rows of the output's width
    std::vector<uint32_t> m_blockRows;  // up to four rendered source rows
    std::vector<uint32_t> m_interleaved;
    std::vector<uint32_t> m_outputRow;
    std::vector<int32_t> m_offsets;  // one output row's entries in the ring
    int m_blockCount = 0;            // rendered rows waiting in m_blockRows
    int m_scaledRows = 0;            // source rows through the horizontal pass
    int m_nextOutput = 0;
    Page m_page;
    RefPtr<IImageSurfaceLock> m_outputLock;
};

} // namespace QV
