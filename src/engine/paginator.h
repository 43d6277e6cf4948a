#pragma once

#include <cstddef>
#include <vector>

namespace engine {

/// Where a page's body runs, in millimetres from the sheet's top: below the page header,
/// above the page footer.
struct PageBody
{
    double top = 0;
    double bottom = 0;
    double height() const { return bottom - top; }
};

/// A piece of laid-out content that is never split across pages, as pagination sees it.
struct PageBlock
{
    double y = 0; ///< top, from the top of the strip it belongs to
    double height = 0;
    /// Heights of the keep-together runs that start at this block's top: a run that fits
    /// on one page is not cut; it moves to the next page whole.
    std::vector<double> keepHeights;
    /// Must not be the last thing on a page: when the block that follows it (the first one
    /// starting at or below its bottom, in the same strip) goes to the next page, this one
    /// goes with it. A heading kept with its first row.
    bool keepWithNext = false;
};

/// Content laid out in one continuous strip (a band with all its sub-reports), its
/// blocks in order of their top.
struct Strip
{
    std::vector<PageBlock> blocks;
    double height = 0;
    /// Strips counted per page (main detail bands): -1 not counted; 0 counted, no limit;
    /// N > 0 a page takes at most N of them before a new page starts.
    int perPageLimit = -1;
};

/// What the paginator places blocks into: the generator's pages, or a test's record.
class PageSink
{
public:
    virtual ~PageSink() = default;
    /// Block @p index of the strip being placed is settled on the current page; @p base is
    /// the page position of the strip's top (the block's page top is base + its y).
    virtual void put(std::size_t index, double base) = 0;
    /// Closes the current page and opens the next; returns the new page's body.
    virtual PageBody newPage() = 0;
};

/// Cuts strips of blocks into pages: blocks flow down the body from the cursor; a block
/// that would end below the body starts a new page; keep-together runs that fit on a page
/// move whole; a keep-with-next block goes with the block after it; counted strips start
/// a new page once the page holds as many as their limit.
class Paginator
{
public:
    /// A new page begins: the cursor goes to the top of its body.
    void startPage(PageBody body);
    /// Places the strip from the cursor on, calling the sink for each block in order and
    /// for each new page, and leaves the cursor below the strip.
    void place(const Strip &strip, PageSink &sink);
    /// Starts a new page when the current one holds @p perPageLimit counted strips
    /// already. place() does so itself; a caller whose layout runs events calls it before
    /// laying the strip out, so that the page footer and the next header print first.
    void breakIfFull(int perPageLimit, PageSink &sink);

    double cursor() const { return m_cursor; }
    const PageBody &body() const { return m_body; }

private:
    double cutAbove(const Strip &strip, std::size_t first, std::size_t breaking, double base) const;

    PageBody m_body;
    double m_cursor = 0;
    int m_countedOnPage = 0;
};

} // namespace engine
