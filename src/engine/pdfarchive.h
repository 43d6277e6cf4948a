#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPdfWriter;

namespace engine {

/// What an archived PDF says about itself: PDF/A-1b keeps it in the document's XMP
/// metadata, where an archive's tools look for it.
struct PdfArchiveInfo
{
    QString title;       ///< also the document information's title
    QString description; ///< what the document covers (for a report: line and date)
    QString author;      ///< who generated it (the database user)
    QDateTime created;   ///< generation time, whole seconds
};

/// The XMP packet of a PDF/A-1b file: title, description, author, creation time,
/// creator tool and producer, and the pdfaid part 1, conformance B. The values that
/// the document information also holds (title, creator tool, producer, creation date)
/// must be given exactly as written there.
QByteArray pdfArchiveXmp(const PdfArchiveInfo &info, const QString &creatorTool,
                         const QString &producer);

/// Sets a writer up for PDF/A-1b with the metadata, just before painting starts. Waits,
/// when needed, for the next second to begin, so that the creation time the writer
/// stamps into the document information is the one the metadata carries.
void setUpPdfArchive(QPdfWriter &writer, PdfArchiveInfo info, const QString &creatorTool);

} // namespace engine
