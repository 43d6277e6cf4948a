#pragma once

#include "engine/page.h"

#include <functional>

class QPainter;

namespace engine {

/// Draws a page's primitives with @p painter (the screen's picture; a printer gets the
/// PDF the engine writes). @p unitsPerMm maps millimetres to the painter's device units.
/// Pens get an explicit width in device units, never the cosmetic default; text keeps
/// the advances of the reference it was laid out on.
void paintPage(QPainter &painter, const Page &page, double unitsPerMm);

class Report;

/// The pages a paged device received.
struct PagesPainted
{
    int painted = 0;  ///< pages painted, all copies together
    int lastPage = 0; ///< the last page number the report reached
};

/// Generates the report from the first page, `copies` times, and hands the pages from
/// `from` to `to` (inclusive, from 1; 0 leaves that end open) to `take`, in order, until it
/// returns false. Returns the pages handed and the last page number reached.
PagesPainted generatePages(Report &report, int from, int to, int copies,
                           const std::function<bool(Page &&)> &take);

/// Pages made but not yet taken that generatePagesAside holds at most.
inline constexpr int kPagesAhead = 64;

/// As generatePages, with `take` on a thread of its own while this thread makes the next
/// pages: making pages (data, layout) and writing them run on two cores, at most
/// kPagesAhead pages waiting between the two. An error on either side stops both, and the
/// first one goes on from here.
PagesPainted generatePagesAside(Report &report, int from, int to, int copies,
                                const std::function<void(Page &&)> &take);

} // namespace engine
