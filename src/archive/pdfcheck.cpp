#include "archive/pdfcheck.h"

#include <QFile>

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
        if (next < pdf.size() && pdf.at(next) >= '0' && pdf.at(next) <= '9')
            continue;
        ++descriptors;
        const qsizetype end = pdf.indexOf("endobj", at);
        const QByteArray object = pdf.mid(at, end < 0 ? -1 : end - at);
        if (!object.contains("/FontFile"))
            return QStringLiteral("\"%1\" tem uma fonte que não está embutida no arquivo")
                .arg(pdfPath);
    }
    if (descriptors == 0)
        return QStringLiteral("\"%1\" não tem nenhuma fonte embutida (o texto não seria legível "
                              "como texto)")
            .arg(pdfPath);
    return {};
}

} // namespace archive
