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

/// A PDF date, "D:YYYYMMDDHHmmSS" and the time's offset from UTC as "+HH'mm'" (or "Z"), or
/// the same instant in UTC with @p utc.
QByteArray pdfDate(const QDateTime &time, bool utc = false);

/// The XMP packet of a PDF/A-1b file: title, description, author, creation time,
/// creator tool and producer, and the pdfaid part 1, conformance B. The values that
/// the document information also holds (title, creator tool, producer, creation date)
/// must be given exactly as written there.
QByteArray pdfArchiveXmp(const PdfArchiveInfo &info, const QString &creatorTool,
                         const QString &producer);

/// Sets a writer up for PDF/A-1b with the metadata, just before painting starts, and
/// returns the creation time the metadata carries: one reading of the clock, in whole
/// seconds. The writer stamps its own reading into the document information when
/// painting begins; stampPdfCreationDate() puts this one in its place.
QDateTime setUpPdfArchive(QPdfWriter &writer, PdfArchiveInfo info, const QString &creatorTool);

/// The PDF the writer made, with its document information's creation date set to
/// `created` (the time its XMP metadata carries, as PDF/A wants both to say the same).
/// The byte offsets of the file are kept: the date takes the place of the writer's own.
/// Throws OutputError when the PDF has no creation date in the form the writer uses.
QByteArray stampPdfCreationDate(const QByteArray &pdf, const QDateTime &created);

} // namespace engine
