/*
 * Keeps one scaled picture per item beside the inputs it was made from. A request first compares
 * those inputs with the ones now wanted, and scaling runs only when they differ. Prepare does this
 * for a batch: it collects what is missing, scales on several threads into separate buffers, then
 * stores the results on the calling thread. The map is not touched during the threaded step, so it
 * needs no lock.
 */
#include "browser/scaled_thumbnails.h"

#include <utility>

#include "platform/work_shares.h"

namespace QV {

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool ScaledThumbnails::Entry::Serves(const Page& wanted, const RECT& wantedSource, SIZE wantedSize,
                                     PixelArithmetic wantedArithmetic) const
{
    // A null page is never served, so a request for one scales again each time.
    return page.SharesRecordWith(wanted) && !wanted.IsNull() && SameRect(source, wantedSource) &&
           size.cx == wantedSize.cx && size.cy == wantedSize.cy && arithmetic == wantedArithmetic;
}

const ScaledPagePart& ScaledThumbnails::Get(const void* item, const Page& page, const RECT& source, SIZE size,
                                           PixelArithmetic arithmetic)
{
    Entry& entry = m_entries[item];
    if (!entry.Serves(page, source, size, arithmetic)) {
        // Scaling comes before the inputs are recorded: if it throws, the entry still pairs its
        // old picture with its old inputs.
        entry.part = ScalePagePart(source, size, page, arithmetic);
        entry.page = page;
        entry.source = source;
        entry.size = size;
        entry.arithmetic = arithmetic;
        ++m_scaled;
    }
    return entry.part;
}

bool ScaledThumbnails::Holds(const void* item, const Page& page, const RECT& source, SIZE size,
                             PixelArithmetic arithmetic) const
{
    const auto found = m_entries.find(item);
    return found != m_entries.end() && found->second.Serves(page, source, size, arithmetic);
}

void ScaledThumbnails::Prepare(const std::vector<Wanted>& wanted)
{
    // Points into `wanted`, which must stay unchanged until the results are stored below.
    std::vector<const Wanted*> missing;
    for (const Wanted& one : wanted)
        if (!Holds(one.item, one.page, one.source, one.size, one.arithmetic))
            missing.push_back(&one);
    if (missing.empty())
        return;
    // Each picture is made from its own page into its own buffer: the
    // threads share nothing but the pages they read.
    std::vector<ScaledPagePart> parts(missing.size());
    Platform::RunInShares(missing.size(), Platform::ThreadsFor(missing.size(), kScalesPerThread),
                          [&](std::size_t first, std::size_t last, std::size_t) {
                              for (std::size_t i = first; i < last; ++i)
                                  parts[i] = ScalePagePart(missing[i]->source, missing[i]->size, missing[i]->page,
                                                           missing[i]->arithmetic);
                          });
    // An item listed twice with missing pictures is scaled and counted twice, and the later one
    // stays.
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const Wanted& one = *missing[i];
        Entry& entry = m_entries[one.item];
        entry.part = std::move(parts[i]);
        entry.page = one.page;
        entry.source = one.source;
        entry.size = one.size;
        entry.arithmetic = one.arithmetic;
        ++m_scaled;
    }
}

}  // namespace QV
