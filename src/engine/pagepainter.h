#pragma once

#include "engine/page.h"

class QPainter;

namespace engine {

/// Draws a page's primitives with @p painter on any device (screen picture, printer,
/// PDF). @p unitsPerMm maps millimetres to the painter's device units. Pens get an
/// explicit width in device units, never the cosmetic default.
void paintPage(QPainter &painter, const Page &page, double unitsPerMm);

} // namespace engine
