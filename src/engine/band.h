#pragma once

#include "engine/element.h"

#include <functional>

namespace engine {

enum class BandKind {
    Title,      ///< once, at the start (child reports)
    PageHeader, ///< top of every page (main report)
    Detail,     ///< once per row of the report's pipeline
    PageFooter, ///< bottom of every page (main report)
    Summary     ///< once, after the last row
};

/// A horizontal strip of the report. Its height is the designed one unless its content
/// (wrapped text, sub-reports, shifted elements) needs more.
class Band : public ElementContainer
{
public:
    Band(BandKind kind, double heightMm) : m_kind(kind), m_height(heightMm) {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    /// Detail bands of the main report only: start a new page after this many (0: no limit).
    int maxPerPage() const { return m_maxPerPage; }
    void setMaxPerPage(int count) { m_maxPerPage = count; }

    /// Never the last thing on a page: when what follows the band in its report's strip
    /// goes to the next page, the band goes with it. For a sub-report's title, kept with
    /// its first row (the bands of a sub-report are laid out as one strip; the main
    /// report's bands are placed one at a time and are not held back for the next).
    bool keepWithNext() const { return m_keepWithNext; }
    void setKeepWithNext(bool keep) { m_keepWithNext = keep; }

    /// Runs every time the band is about to print, before its content is evaluated, so it
    /// may hide, recolour or re-caption elements, or re-open a sub-report's data.
    std::function<void()> beforePrint;

private:
    BandKind m_kind;
    double m_height;
    bool m_visible = true;
    int m_maxPerPage = 0;
    bool m_keepWithNext = false;
};

} // namespace engine
