#pragma once

#include "engine/page.h"
#include "engine/paginator.h"
#include "engine/textmeasure.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Band;
class Element;
class ElementContainer;
class Image;
class Pipeline;
class Region;
class Report;
class Sum;
class TextElement;

/// A laid-out piece of a band that is never split across pages: where it sits and what it
/// draws. Its items' coordinates are those of the strip it belongs to (y from the strip's
/// top, x on the page).
struct Fragment : PageBlock
{
    Fragment() = default;
    Fragment(double top, double height)
    {
        y = top;
        this->height = height;
    }
    std::vector<Primitive> items;
    std::vector<std::pair<size_t, QString>> pageTexts; ///< item index, text with %1
};

/// Content laid out in one continuous strip, before it is cut into pages; its fragments
/// in order of their top.
struct Block
{
    std::vector<Fragment> fragments;
    double height = 0;

    /// Appends @p other's fragments, moved down by @p offset.
    void append(Block &&other, double offset);
    /// The fragments' places and keep rules, moved out for the paginator; their items stay.
    Strip takeStrip(int perPageLimit = -1);
};

/// The Sum elements of a report's own bands (regions included, sub-reports not).
std::vector<Sum *> sumsOf(const Report &report);

/// Lays bands and their elements out into strips: evaluates fields, formats values,
/// breaks text into lines, stretches frames, shifts elements below their anchors and
/// lays sub-reports out whole. Knows nothing of pages.
class BandLayout
{
public:
    Report *owner = nullptr; ///< the (sub)report whose band is being laid out
    QLocale locale;
    QDateTime printStart;

    /// Runs the band's event (then @p onPrint) and lays it out at x = @p originX; a hidden
    /// band gives an empty strip. A band holding visible sub-reports may be split between
    /// its elements; any other band is one fragment.
    Block band(Band &band, double originX, const std::function<void()> &onPrint = {});
    /// Adds the current row of each sum's pipeline to it.
    void accumulate(const std::vector<Sum *> &sums);
    /// A child report, all of it, as one strip.
    Block report(Report &child, double originX);

private:
    Block container(const ElementContainer &box, double designHeight, double originX,
                    bool splittable);
    Block layoutElement(Element &element, double originX, double top, double height);
    Block region(Region &region, double originX, double top, double height);
    QVariant fieldValue(const Element &element, Pipeline *pipeline, const QString &field);
    Block text(TextElement &element, QRectF box);
    Block image(const Image &element, const QRectF &box);

    MeasureCache m_measured;
};

} // namespace engine
