#include "engine/pdfarchive.h"

#include <QPdfWriter>
#include <QThread>
#include <QtGlobal>

namespace engine {

namespace {

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QByteArray pdfArchiveXmp(const PdfArchiveInfo &info, const QString &creatorTool,
                         const QString &producer)
{
    // With its offset from UTC, as the document information's date has it.
    const QString date =
        info.created.toOffsetFromUtc(info.created.offsetFromUtc()).toString(Qt::ISODate);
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

void setUpPdfArchive(QPdfWriter &writer, PdfArchiveInfo info, const QString &creatorTool)
{
    // The writer reads the clock itself when painting begins; starting early in a second
    // leaves far more time than the few steps up to that point take.
    QDateTime now = QDateTime::currentDateTime();
    if (now.time().msec() > 500) {
        QThread::msleep(1000 - now.time().msec() + 5);
        now = QDateTime::currentDateTime();
    }
    info.created = now.addMSecs(-now.time().msec());
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setTitle(info.title);
    writer.setCreator(creatorTool);
    writer.setDocumentXmpMetadata(
        pdfArchiveXmp(info, creatorTool, QStringLiteral("Qt " QT_VERSION_STR)));
}

} // namespace engine
