#pragma once

#include "engine/page.h"

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace engine {

/// Draws a page's primitives with @p painter on any device (screen picture, printer,
/// PDF). @p unitsPerMm maps millimetres to the painter's device units. Pens get an
/// explicit width in device units, never the cosmetic default.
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

/// Generates the report from the first page, `copies` times, and paints the pages from
/// `from` to `to` (inclusive, from 1; 0 leaves that end open) on `device`, one device
/// page each. The painter begins on the first page painted, so a range that holds no
/// page leaves the device untouched; `beforeBegin` runs just before it begins and
/// `failedToBegin` throws when it cannot begin. The
/// painter is still active on return when a page was painted; on a generation error
/// it is ended and the error goes on.
PagesPainted paintPages(Report &report, QPainter &painter, QPagedPaintDevice &device,
                        double unitsPerMm, int from, int to, int copies,
                        const std::function<void()> &failedToBegin,
                        const std::function<void()> &beforeBegin = {});

/// As generatePages, with `take` on a thread of its own while this thread makes the next
/// pages: making pages (data, layout) and writing them run on two cores, at most a few
/// pages waiting between the two. An error on either side stops both, and the first one
/// goes on from here.
PagesPainted generatePagesAside(Report &report, int from, int to, int copies,
                                const std::function<void(Page &&)> &take);

} // namespace engine
