#include "engine/paginator.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kEpsilon = 1e-6;

// The first block after @p index that starts at or below its bottom, or blocks.size().
std::size_t blockAfter(const std::vector<PageBlock> &blocks, std::size_t index)
{
    const double end = blocks[index].y + blocks[index].height;
    for (std::size_t k = index + 1; k < blocks.size(); ++k) {
        if (blocks[k].y >= end - kEpsilon)
            return k;
    }
    return blocks.size();
}

} // namespace

void Paginator::startPage(PageBody body)
{
    m_body = body;
    m_cursor = body.top;
    m_countedOnPage = 0;
}

// Where to cut the page when block @p breaking does not fit: above it, or higher. A run
// that must stay together (a keep-together run that fits on a page, a keep-with-next block
// and the block after it), started below the top of this page and would be cut, moves to
// the next page whole; moving the cut up may cut another such run, so this repeats.
double Paginator::cutAbove(const Strip &strip, std::size_t first, std::size_t breaking,
                           double base) const
{
    const std::vector<PageBlock> &blocks = strip.blocks;
    const double bodyHeight = m_body.height();
    double cut = blocks[breaking].y;
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t j = first; j < breaking; ++j) {
            const PageBlock &block = blocks[j];
            if (base + block.y <= m_body.top + kEpsilon || block.y >= cut - kEpsilon)
                continue;
            bool keep = false;
            for (double height : block.keepHeights)
                keep =
                    keep || (height <= bodyHeight + kEpsilon && block.y + height > cut + kEpsilon);
            if (!keep && block.keepWithNext) {
                const std::size_t next = blockAfter(blocks, j);
                keep = next < blocks.size() && blocks[next].y >= cut - kEpsilon;
            }
            if (keep) {
                cut = block.y;
                moved = true;
            }
        }
    }
    return cut;
}

void Paginator::breakIfFull(int perPageLimit, PageSink &sink)
{
    if (perPageLimit > 0 && m_countedOnPage >= perPageLimit)
        startPage(sink.newPage());
}

void Paginator::place(const Strip &strip, PageSink &sink)
{
    breakIfFull(strip.perPageLimit, sink);

    // Blocks of the current page are held back until the page is cut, so that a cut can
    // still move up to the start of a run that must not be split.
    const std::vector<PageBlock> &blocks = strip.blocks;
    double base = m_cursor; // page position of the strip's top
    double bottom = m_cursor;
    std::size_t pageFirst = 0; // first block on the current page
    auto putUpTo = [&](std::size_t end) {
        for (std::size_t k = pageFirst; k < end; ++k) {
            sink.put(k, base);
            bottom = std::max(bottom, base + blocks[k].y + blocks[k].height);
        }
    };
    std::size_t i = 0;
    while (i < blocks.size()) {
        const PageBlock &block = blocks[i];
        const double y = base + block.y;
        bool breakHere = false;
        if (y > m_body.top + kEpsilon) {
            for (double keep : block.keepHeights) {
                if (keep <= m_body.height() + kEpsilon && y + keep > m_body.bottom + kEpsilon)
                    breakHere = true;
            }
            if (y + block.height > m_body.bottom + kEpsilon)
                breakHere = true;
        }
        if (!breakHere) {
            ++i;
            continue;
        }
        const double cut = cutAbove(strip, pageFirst, i, base);
        std::size_t next = pageFirst;
        while (next < i && blocks[next].y < cut - kEpsilon)
            ++next;
        putUpTo(next);
        startPage(sink.newPage());
        base = m_body.top - cut;
        bottom = m_body.top;
        pageFirst = i = next;
    }
    putUpTo(blocks.size());
    m_cursor = std::max(bottom, base + strip.height);
    if (strip.perPageLimit >= 0)
        ++m_countedOnPage;
}

} // namespace engine
