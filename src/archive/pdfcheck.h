#pragma once

#include <QString>

namespace archive {

/// Why a written PDF/A file cannot be called complete: it names no font, or a font whose
/// program is not embedded (PDF/A wants every font inside the file, so that it reads
/// the same in years). Empty when every font is embedded. Reads the file's own
/// structure: the font descriptors of the writer are plain dictionaries.
QString fontsNotEmbedded(const QString &pdfPath);

} // namespace archive
