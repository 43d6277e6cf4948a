#pragma once

#include <QString>

namespace archive {

/// Why a written PDF/A file cannot be called complete: it names no font, a font whose
/// program is not embedded (PDF/A wants every font inside the file, so that it reads
/// the same in years), an embedded subset not named as one ("ABCDEF+Name"), or a
/// composite font without its ToUnicode map (text that could not be searched or copied).
/// Empty when every font passes. Reads the file's own structure: the writer's font
/// dictionaries are plain objects, never in object streams.
QString fontsNotEmbedded(const QString &pdfPath);

} // namespace archive
