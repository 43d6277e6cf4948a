/*
 * Gathers the font families a report uses and checks that each can be embedded in a PDF. The
 * gathering walks bands, regions and sub-reports recursively into one list without duplicates. The
 * check resolves each family through Qt, inspects the tables of the font that comes back, and
 * throws at the first family that fails.
 */
#include "engine/fontcheck.h"

#include "engine/band.h"
#include "engine/errors.h"
#include "engine/outputfile.h"
#include "engine/region.h"
#include "engine/report.h"
#include "engine/subreport.h"
#include "engine/textelement.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QtEndian>

namespace engine {

namespace {

// Declared early because the two overloads call each other: a report leads to its bands, and a
// sub-report inside a band leads back to a report.
void collect(const ElementContainer &container, QStringList &families);

void collect(const Report &report, QStringList &families)
{
    for (const BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::Detail,
                                BandKind::PageFooter, BandKind::Summary}) {
        if (const Band *band = report.band(kind))
            collect(*band, families);
    }
}

void collect(const ElementContainer &container, QStringList &families)
{
    for (const auto &element : container.elements()) {
        if (const auto *text = dynamic_cast<const TextElement *>(element.get())) {
            const QString family = text->font().family();
            // Ignoring case keeps "Arial" and "ARIAL" as one entry, spelled as first met.
            if (!families.contains(family, Qt::CaseInsensitive))
                families << family;
        } else if (const auto *region = dynamic_cast<const Region *>(element.get())) {
            collect(*region, families);
        } else if (const auto *sub = dynamic_cast<const SubReport *>(element.get())) {
            collect(sub->report(), families);
        }
    }
}

// Families whose files carry another name but the same widths, as fontconfig's own
// aliases offer them; any other family found in their place is a fallback.
QStringList acceptedFamilies(const QString &family)
{
    static const QList<QStringList> compatible{
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")},
        {QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
         QStringLiteral("Tinos")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
         QStringLiteral("Cousine")},
    };
    // Any member of a group accepts the whole group, so asking for "Arimo" also allows "Liberation
    // Sans".
    for (const QStringList &group : compatible) {
        if (group.contains(family, Qt::CaseInsensitive))
            return group;
    }
    return {family};
}

// Whether the font's licence (OS/2 fsType) forbids embedding it.
bool embeddingRestricted(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    // fsType is the two bytes at offset 8, so a shorter or absent table cannot be read and counts
    // as not restricted.
    if (os2.size() < 10)
        return false;
    const quint16 fsType = qFromBigEndian<quint16>(os2.constData() + 8);
    // Restricted only when 0x0002 stands alone in the low four bits: 0x0006 also carries a more
    // permissive bit and passes.
    return (fsType & 0x000F) == 0x0002;
}

} // namespace

QStringList fontFamilies(const Report &report)
{
    QStringList families;
    collect(report, families);
    return families;
}

void requireEmbeddableFonts(const QStringList &families, const QString &outputName)
{
    for (const QString &family : families) {
        // Throws, so each check below can rely on the earlier ones having passed.
        const auto fail = [&](const QString &reason) {
            throw OutputError(OutputFile::failureMessage(
                outputName, QStringLiteral("a fonte \"%1\" %2; instale o pacote "
                                           "fonts-liberation (ou a fonte) e tente de novo")
                                .arg(family, reason)));
        };
        QFont font(family);
        font.setStyleStrategy(QFont::PreferOutline);
        // With no font file at all Qt draws boxes from an engine of its own, which has
        // neither tables nor a family: asked for its name, it fails.
        if (QFontDatabase::families().isEmpty())
            fail(QStringLiteral("não foi encontrada: o sistema não tem nenhuma fonte instalada"));
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.fontTable("head").isEmpty())
            fail(QStringLiteral("não foi encontrada no sistema"));
        // Outlines are in "glyf" (TrueType) or "CFF " (PostScript); the trailing space belongs to
        // the four-character table tag.
        if (raw.fontTable("glyf").isEmpty() && raw.fontTable("CFF ").isEmpty())
            fail(QStringLiteral("não tem contornos que possam ser embutidos no PDF"));
        // Qt substitutes another family when the requested one is missing, so the name that came
        // back must be compared.
        if (!acceptedFamilies(family).contains(raw.familyName(), Qt::CaseInsensitive))
            fail(QStringLiteral("não foi encontrada (o sistema ofereceu \"%1\", com outras "
                                "medidas)")
                     .arg(raw.familyName()));
        if (embeddingRestricted(raw))
            fail(QStringLiteral("tem licença que não permite embuti-la no PDF"));
    }
}

} // namespace engine
