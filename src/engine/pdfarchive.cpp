/*
 * Prepares a QPdfWriter for PDF/A-1b and makes the dates in the file agree. setUpPdfArchive()
 * fixes one creation time, puts it into the XMP metadata and returns it. That time is for
 * stampPdfCreationDate(), which works on the finished bytes and writes it over the date the writer
 * chose itself. Both date forms come from the same QDateTime, cut to whole seconds.
 */
#include "engine/pdfarchive.h"

#include "engine/errors.h"

#include <QPdfWriter>
#include <QtGlobal>
#include <cstdlib>

namespace engine {

namespace {

QString xmlEscaped(const QString &text)
{
    // Escapes the angle brackets, the ampersand and the double quote, which would otherwise break
    // the XML around the text.
    return text.toHtmlEscaped();
}

} // namespace

QByteArray pdfDate(const QDateTime &time, bool utc)
{
    const QDateTime t = utc ? time.toUTC() : time;
    QByteArray text = "D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = utc ? 0 : t.offsetFromUtc();
    if (offset == 0)
        return text + 'Z';
    // The sign is written separately, so the split into hours and minutes works on a positive
    // number: -12600 seconds are 210 minutes and give -03'30'.
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? '-' : '+') +
           QStringLiteral("%1'%2'")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'))
               .toLatin1();
}

QByteArray pdfArchiveXmp(const PdfArchiveInfo &info, const QString &creatorTool,
                         const QString &producer)
{
    // With its offset from UTC, as the document information's date has it.
    const QString date =
        info.created.toOffsetFromUtc(info.created.offsetFromUtc()).toString(Qt::ISODate);
    // The texts go in with a single arg() call, which replaces all the markers in one pass: a
    // title that itself contains %2 stays as typed. The one date fills all three %5 places. Part 1
    // and conformance B have to match the version set in setUpPdfArchive().
    const QString xmp =
        QStringLiteral(
            "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "   <dc:format>application/pdf</dc:format>\n"
            "   <dc:title><rdf:Alt><rdf:li "
            "xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
            "   <dc:description><rdf:Alt><rdf:li "
            "xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:description>\n"
            "   <dc:creator><rdf:Seq><rdf:li>%3</rdf:li></rdf:Seq></dc:creator>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
            "   <xmp:CreatorTool>%4</xmp:CreatorTool>\n"
            "   <xmp:CreateDate>%5</xmp:CreateDate>\n"
            "   <xmp:ModifyDate>%5</xmp:ModifyDate>\n"
            "   <xmp:MetadataDate>%5</xmp:MetadataDate>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
            "   <pdf:Producer>%6</pdf:Producer>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
            "   <pdfaid:part>1</pdfaid:part>\n"
            "   <pdfaid:conformance>B</pdfaid:conformance>\n"
            "  </rdf:Description>\n"
            " </rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>")
            .arg(xmlEscaped(info.title), xmlEscaped(info.description), xmlEscaped(info.author),
                 xmlEscaped(creatorTool), date, xmlEscaped(producer));
    return xmp.toUtf8();
}

QDateTime setUpPdfArchive(QPdfWriter &writer, PdfArchiveInfo info, const QString &creatorTool)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Neither date form has milliseconds, so they are dropped here: 12:30:45.678 becomes 12:30:45,
    // and the time returned is the one written.
    info.created = now.addMSecs(-now.time().msec());
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    // PDF/A wants the document information and the XMP metadata to agree, so title and creator go
    // to both from the same values.
    writer.setTitle(info.title);
    writer.setCreator(creatorTool);
    writer.setDocumentXmpMetadata(
        pdfArchiveXmp(info, creatorTool, QStringLiteral("Qt " QT_VERSION_STR)));
    return info.created;
}

QByteArray stampPdfCreationDate(const QByteArray &pdf, const QDateTime &created)
{
    static const QByteArray key = "/CreationDate (";
    const qsizetype start = pdf.indexOf(key);
    // A date holds no parenthesis, so the first one after the key closes it. The length between
    // the two is the room there is for the new date.
    const qsizetype end = start < 0 ? -1 : pdf.indexOf(')', start + key.size());
    if (start < 0 || end < 0)
        throw OutputError(QStringLiteral("O gerador de PDF não gravou a data de criação do "
                                         "documento; o arquivo não seria PDF/A."));
    const qsizetype length = end - (start + key.size());
    QByteArray date = pdfDate(created, false);
    // The writer's offset may be written longer than this one ("Z" against "+01'00'"
    // across a change of the clock's offset): the same instant in UTC always fits.
    if (date.size() > length)
        date = pdfDate(created, true);
    // The UTC form is the shortest, 17 bytes with its prefix and Z. If even that is too long the
    // file is refused, since a longer date would shift the offsets in the cross-reference table.
    if (date.size() > length)
        throw OutputError(QStringLiteral("A data de criação do PDF não cabe no lugar da do "
                                         "gerador; o arquivo não seria PDF/A."));
    // With 23 bytes of room and a 17-byte date, the 24 bytes up to and including the old
    // parenthesis become 17 of date, the parenthesis and 6 blanks.
    QByteArray stamped = pdf;
    // Blanks after the closing parenthesis keep every later byte where it was.
    stamped.replace(start + key.size(), length + 1,
                    date + ')' + QByteArray(length - date.size(), ' '));
    return stamped;
}

} // namespace engine
