#pragma once

#include <QStringList>

namespace engine {

class Report;

/// The font families the report's text prints with, its regions' and sub-reports' too.
QStringList fontFamilies(const Report &report);

/// A PDF is only as sound as its fonts: the layout measures its text with these families,
/// and the file embeds them. Checks that each one is found as a scalable font file of its
/// own, or of the metric-compatible family the system gives for it (Liberation Sans for
/// Arial), and that its licence lets it be embedded. Throws OutputError naming the output
/// file, the family and what was found instead, so nothing is written with boxes for
/// glyphs or another font's widths.
void requireEmbeddableFonts(const QStringList &families, const QString &outputName);

} // namespace engine
