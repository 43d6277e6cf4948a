/*
 * Searches the raw bytes of a PDF for font dictionaries and returns the first problem found as a
 * message, or an empty string. Font descriptors are checked first, then composite fonts, and last
 * whether there was a descriptor at all. A file that cannot be opened also gives a message, so a
 * caller need only test for empty.
 */
#include "archive/pdfcheck.h"

#include <QFile>
#include <QRegularExpression>

namespace archive {

QString fontsNotEmbedded(const QString &pdfPath)
{
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("não foi possível ler \"%1\": %2").arg(pdfPath, file.errorString());
    const QByteArray pdf = file.readAll();
    static const QByteArray descriptor = "/FontDescriptor";
    int descriptors = 0;
    for (qsizetype at = pdf.indexOf(descriptor); at >= 0;
         at = pdf.indexOf(descriptor, at + descriptor.size())) {
        // "/FontDescriptor 12 0 R" is a font pointing at its descriptor, not one.
        qsizetype next = at + descriptor.size();
        while (next < pdf.size() && (pdf.at(next) == ' ' || pdf.at(next) == '\n' ||
                                     pdf.at(next) == '\r' || pdf.at(next) == '\t'))
            ++next;
        // A digit after the name means a reference such as "12 0 R"; a descriptor's own type is
        // followed by another key or the end of the dictionary.
        if (next < pdf.size() && pdf.at(next) >= '0' && pdf.at(next) <= '9')
            continue;
        ++descriptors;
        const qsizetype end = pdf.indexOf("endobj", at);
        // Without a closing endobj the slice runs to the end of the file.
        const QByteArray object = pdf.mid(at, end < 0 ? -1 : end - at);
        // This prefix also matches /FontFile2 and /FontFile3, the keys for other font formats.
        if (!object.contains("/FontFile"))
            return QStringLiteral("\"%1\" tem uma fonte que não está embutida no arquivo")
                .arg(pdfPath);
        // A subset is named for what it is: six capitals and '+' before the font's name.
        static const QRegularExpression subset(QStringLiteral("/FontName\\s*/[A-Z]{6}\\+"));
        if (!subset.match(QString::fromLatin1(object)).hasMatch())
            return QStringLiteral("\"%1\" tem uma fonte embutida sem o nome de subconjunto "
                                  "(ABCDEF+Nome)")
                .arg(pdfPath);
    }
    // A composite font's glyphs are numbers: without its map to Unicode the text cannot
    // be searched or copied.
    static const QByteArray composite = "/Subtype /Type0";
    for (qsizetype at = pdf.indexOf(composite); at >= 0;
         at = pdf.indexOf(composite, at + composite.size())) {
        // Searching backwards finds the "obj" that opens this object, so /ToUnicode is seen
        // whether it stands before or after /Subtype.
        const qsizetype begin = pdf.lastIndexOf("obj", at);
        const qsizetype end = pdf.indexOf("endobj", at);
        const QByteArray object = pdf.mid(begin, end < 0 ? -1 : end - begin);
        if (!object.contains("/ToUnicode"))
            return QStringLiteral("\"%1\" tem uma fonte sem o mapa para Unicode (ToUnicode): o "
                                  "texto não poderia ser pesquisado nem copiado")
                .arg(pdfPath);
    }
    // Without this a file with no fonts would pass, since neither loop would have found anything
    // to reject.
    if (descriptors == 0)
        return QStringLiteral("\"%1\" não tem nenhuma fonte embutida (o texto não seria legível "
                              "como texto)")
            .arg(pdfPath);
    return {};
}

} // namespace archive
