/*
 * Scales an image in two passes while its rows are still arriving. The constructor builds the
 * contributor tables and rehearses the whole run to find how many scaled rows must be kept. AddRow
 * then gathers rendered rows into a block, ScaleBlock scales them across into the ring, and
 * MakeReadyOutputRows writes each output row whose sources are all there. The ring size depends on
 * this exact order and block size, so the rehearsal and the three methods must change together.
 */
#include "imaging/row_resampler.h"

#include <algorithm>
#include <new>

#include "imaging/image.h"
#include "platform/processor.h"

namespace QV {

namespace {

// HorizontalAvx2 takes exactly four row pointers, so this can't change alone.
constexpr int kBlockRows = 4;  // the horizontal pass's rows at once with AVX2

} // namespace

RowResampler::RowResampler(SIZE sourceSize, SIZE outputSize, int kernelIndex, Image& target)
    : m_sourceSize(sourceSize), m_outputSize(outputSize), m_avx2(Platform::ProcessorHasAvx2())
{
    // Checked before the divisions below; a bad size is reported like a failed lock.
    if (sourceSize.cx < 1 || sourceSize.cy < 1 || outputSize.cx < 1 || outputSize.cy < 1)
        throw std::bad_alloc();
    const ResampleKernel& kernel = GetResampleKernel(kernelIndex);
    // The scales of the whole image, as Image::Resample takes them.
    const double xScale = static_cast<double>(outputSize.cx) / sourceSize.cx;
    const double yScale = static_cast<double>(outputSize.cy) / sourceSize.cy;
    m_columns = BuildContributors(sourceSize.cx, outputSize.cx, xScale, kernel, 1);
    m_rows = BuildContributors(sourceSize.cy, outputSize.cy, yScale, kernel, 1);

    // Which source rows each output row reads; the ring holds, whenever a
    // block of rows is scaled, every row from the first that an output row
    // still waiting reads to the last of the block.
    const int outputRows = outputSize.cy;
    std::vector<int32_t> firstRow(static_cast<std::size_t>(outputRows));
    m_lastRow.resize(static_cast<std::size_t>(outputRows));
    for (int r = 0; r < outputRows; ++r) {
        const int32_t* indices = m_rows.IndicesOf(r);
        const int count = m_rows.Count[static_cast<std::size_t>(r)];
        // Searches all the entries rather than taking the first and last, so the indices need not
        // be sorted.
        firstRow[static_cast<std::size_t>(r)] = *std::min_element(indices, indices + count);
        m_lastRow[static_cast<std::size_t>(r)] = *std::max_element(indices, indices + count);
    }
    // A running minimum from the bottom up: first rows 0, 2, 1 of a five-row source give 0, 1, 1,
    // 5. The extra entry serves when no output row is left waiting.
    std::vector<int32_t> firstStillRead(static_cast<std::size_t>(outputRows) + 1, sourceSize.cy);
    for (int r = outputRows - 1; r >= 0; --r)
        firstStillRead[static_cast<std::size_t>(r)] =
            std::min(firstStillRead[static_cast<std::size_t>(r) + 1], firstRow[static_cast<std::size_t>(r)]);
    int next = 0;
    // Rehearses the blocks without pixels. If eight source rows feed outputs reading rows 0-2,
    // 1-4, 3-6 and 5-7, the first block needs 4 rows; the second still needs row 1 and ends at row
    // 7, so the ring gets 7.
    for (int scaled = 0; scaled < sourceSize.cy;) {
        const int block = std::min(kBlockRows, sourceSize.cy - scaled);
        // Even when the waiting outputs read only later rows, the block itself must fit.
        const int first = std::min(firstStillRead[static_cast<std::size_t>(next)], scaled);
        m_ringRows = std::max(m_ringRows, scaled + block - first);
        scaled += block;
        while (next < outputRows && m_lastRow[static_cast<std::size_t>(next)] < scaled)
            ++next;
    }

    const auto width = static_cast<std::size_t>(outputSize.cx);
    m_ring.resize(width * static_cast<std::size_t>(m_ringRows));
    m_blockRows.resize(static_cast<std::size_t>(sourceSize.cx) * kBlockRows);
    m_interleaved.resize(static_cast<std::size_t>(sourceSize.cx) * kBlockRows);
    m_outputRow.resize(width);
    m_offsets.resize(static_cast<std::size_t>(m_rows.Width));
    m_page = target.CreatePage(RECT{0, 0, outputSize.cx, outputSize.cy}, PixelFormat24);
    m_outputLock = CImageLockBase::Create(m_page);
    if (m_outputLock.IsNull())
        throw std::bad_alloc();
}

RowResampler::~RowResampler() = default;

// Rows m_ringRows apart share a slot: in a ring of 7, row 9 overwrites row 2. A pointer is
// therefore good only until a later row takes its slot.
uint32_t* RowResampler::RingRow(int sourceRow) const
{
    return const_cast<uint32_t*>(m_ring.data()) +
           static_cast<std::size_t>(sourceRow % m_ringRows) * static_cast<std::size_t>(m_outputSize.cx);
}

// The row's place in the source is the number of rows taken so far, not y, so rows must come in
// order from the top. Ten rows are scaled as blocks of 4, 4 and 2.
void RowResampler::AddRow(IImageSurfaceLock& source, int y)
{
    if (m_scaledRows + m_blockCount >= m_sourceSize.cy)
        return;  // more rows than the page has
    source.RenderLine(m_blockRows.data() + static_cast<std::size_t>(m_blockCount) * m_sourceSize.cx, y, 0,
                      m_sourceSize.cx);
    ++m_blockCount;
    if (m_blockCount == kBlockRows || m_scaledRows + m_blockCount == m_sourceSize.cy) {
        // Output rows must be made before the next block is scaled, which may overwrite rows they
        // read.
        ScaleBlock();
        MakeReadyOutputRows();
    }
}

void RowResampler::ScaleBlock()
{
    const int block = m_blockCount;
    if (m_avx2) {
        // Four rows at once; a short block repeats its last row.
        const uint32_t* rowsIn[kBlockRows];
        uint32_t* rowsOut[kBlockRows];
        for (int i = 0; i < kBlockRows; ++i) {
            // For a block of two the rows are 0, 1, 1, 1. The repeats write the same values to the
            // same ring row, leaving slots that may still be needed untouched.
            const int row = std::min(i, block - 1);
            rowsIn[i] = m_blockRows.data() + static_cast<std::size_t>(row) * m_sourceSize.cx;
            rowsOut[i] = RingRow(m_scaledRows + row);
        }
        ResampleRows::HorizontalAvx2(rowsIn, m_sourceSize.cx, m_columns, m_interleaved.data(), rowsOut);
    } else {
        for (int i = 0; i < block; ++i)
            ResampleRows::HorizontalScalar(m_blockRows.data() + static_cast<std::size_t>(i) * m_sourceSize.cx,
                                           m_columns, RingRow(m_scaledRows + i));
    }
    m_scaledRows += block;
    m_blockCount = 0;
}

void RowResampler::MakeReadyOutputRows()
{
    const int width = m_outputSize.cx;
    // Stops at the first output row still waiting, just as the rehearsal does, so rows are written
    // from top to bottom.
    for (; m_nextOutput < m_outputSize.cy && m_lastRow[static_cast<std::size_t>(m_nextOutput)] < m_scaledRows;
         ++m_nextOutput) {
        const int32_t* indices = m_rows.IndicesOf(m_nextOutput);
        // Offsets are found afresh for each output row because slots wrap. All Width entries are
        // filled, not just Count, since VerticalAvx2 reads 16-bit weights in pairs and goes one
        // entry past an odd count.
        for (int e = 0; e < m_rows.Width; ++e)
            m_offsets[static_cast<std::size_t>(e)] = static_cast<int32_t>(RingRow(indices[e]) - m_ring.data());
        const int32_t* weights = m_rows.WeightsOf(m_nextOutput);
        const int count = m_rows.Count[static_cast<std::size_t>(m_nextOutput)];
        if (m_avx2)
            ResampleRows::VerticalAvx2(m_ring.data(), m_offsets.data(), weights, count, m_rows.Int16Weights,
                                       m_outputRow.data(), width);
        else
            ResampleRows::VerticalScalar(m_ring.data(), m_offsets.data(), weights, count, m_outputRow.data(), width);
        m_outputLock->SetLine(m_outputRow.data(), m_nextOutput, 0, width);
    }
}

} // namespace QV
