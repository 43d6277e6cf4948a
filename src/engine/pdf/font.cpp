/*
 * Rebuilds a TrueType file from the tables Qt holds, shapes text on it with HarfBuzz and embeds
 * what was used. shape() yields glyph strings for the content streams and notes each glyph in
 * m_used with the characters it stands for; write() draws the subset, the widths and the
 * text-extraction map from there. Shaping must therefore be over before write() runs, or a page
 * would name glyphs the embedded font lacks. Glyph ids stay the same from shaping to the embedded
 * file, which lets pages be written before the subset exists.
 */
#include "engine/pdf/font.h"

#include "engine/errors.h"
#include "engine/outputfile.h"
#include "engine/pdf/objectfile.h"
#include "engine/pdf/pdfsyntax.h"
#include "engine/textmeasure.h"

#include <QCryptographicHash>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace engine::pdf {

namespace {

// The tables a TrueType font is drawn, measured and shaped with; what Qt does not have for
// the font is left out.
constexpr const char *kTables[] = {"cmap", "head", "hhea", "hmtx", "maxp", "name",
                                   "OS/2", "post", "glyf", "loca", "cvt ", "fpgm",
                                   "prep", "gasp", "kern", "GDEF", "GPOS", "GSUB"};

// Reads four characters as one big-endian number, so "glyf" becomes 0x676C7966. The name must have
// at least four, which is why "cvt " carries a space.
quint32 tag(const char *name)
{
    return qFromBigEndian<quint32>(name);
}

// An sfnt file of the tables Qt's font engine holds: the font the layout measured with,
// whichever file fontconfig gave it.
QByteArray sfntFromTables(const QRawFont &raw)
{
    std::vector<std::pair<quint32, QByteArray>> tables;
    for (const char *name : kTables) {
        const QByteArray data = raw.fontTable(name);
        if (!data.isEmpty())
            tables.emplace_back(tag(name), data);
    }
    // The table directory has to be in ascending order of tag, since readers may search it by
    // halves.
    std::sort(tables.begin(), tables.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    const quint16 count = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    // Finds the largest power of two not above the count, for the header's search fields. Ten
    // tables give power 8 and log2 3, so the three fields hold 128, 3 and 32.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file(12 + 16 * count, '\0');
    char *head = file.data();
    qToBigEndian<quint32>(0x00010000, head);
    qToBigEndian<quint16>(count, head + 4);
    qToBigEndian<quint16>(quint16(power * 16), head + 6);
    qToBigEndian<quint16>(log2, head + 8);
    qToBigEndian<quint16>(quint16(count * 16 - power * 16), head + 10);
    for (quint16 i = 0; i < count; ++i) {
        const QByteArray &data = tables[i].second;
        const quint32 offset = quint32(file.size());
        // The record's address is taken afresh for each table and used before the appends below,
        // because growing the array may move its data.
        char *record = file.data() + 12 + 16 * i;
        qToBigEndian<quint32>(tables[i].first, record);
        qToBigEndian<quint32>(0, record + 4); // checksums are not read by the readers
        qToBigEndian<quint32>(offset, record + 8);
        qToBigEndian<quint32>(quint32(data.size()), record + 12);
        file.append(data);
        // Fills up to a multiple of four so that the next table starts aligned: 10 bytes get two
        // zeros, 8 get none. The directory keeps the length without the filling.
        file.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    return file;
}

// Gives 0 when the table is missing or too short, so the metrics read through it need no check of
// their own.
qint16 int16At(const QByteArray &table, int offset)
{
    return table.size() >= offset + 2 ? qFromBigEndian<qint16>(table.constData() + offset) : 0;
}

// The font's PostScript name, or family and style when it has none. Document compares these names
// to decide whether two QFonts share an embedded font.
QByteArray postScriptNameOf(hb_face_t *face, const QRawFont &raw)
{
    char name[128];
    unsigned size = sizeof name;
    QByteArray result;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) >
        0)
        result = QByteArray(name);
    if (result.isEmpty())
        result = (raw.familyName() + u'-' + raw.styleName()).toLatin1();
    // A PDF name of plain characters.
    QByteArray plain;
    // Drops spaces, control characters, anything beyond ASCII and the characters with a meaning in
    // PDF syntax: "Café Sans-Bold" becomes "CafSans-Bold".
    for (const char c : result) {
        if (c > 32 && c < 127 && !QByteArray("()<>[]{}/%#").contains(c))
            plain.append(c);
    }
    return plain;
}

} // namespace

Font::Font(const QFont &font, int objectNumber, const QString &fileName)
    : m_objectNumber(objectNumber)
{
    const QRawFont raw = QRawFont::fromFont(font);
    // Fonts without a "glyf" table, such as those with CFF outlines, are refused, since write()
    // embeds a TrueType program. The exception leaves before any HarfBuzz object exists, so
    // nothing is left to free.
    if (!raw.isValid() || raw.fontTable("glyf").isEmpty())
        throw OutputError(OutputFile::failureMessage(
            fileName, QStringLiteral("a fonte \"%1\" não tem contornos TrueType que possam ser "
                                     "embutidos no PDF")
                          .arg(font.family())));
    m_sfnt = sfntFromTables(raw);
    // The blob refers to m_sfnt's bytes without copying them, so that array must stay unchanged
    // for as long as m_face lives. The face keeps its own reference to the blob, and ours can be
    // given up at once.
    hb_blob_t *blob = hb_blob_create(m_sfnt.constData(), unsigned(m_sfnt.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    m_face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    m_font = hb_font_create(m_face);
    m_upem = int(hb_face_get_upem(m_face));
    // With the scale equal to the units per em, HarfBuzz reports advances in font units, which
    // shape() and write() divide by m_upem.
    hb_font_set_scale(m_font, m_upem, m_upem);

    // The line metrics of the horizontal header, as the font engine reads them.
    const QByteArray hhea = raw.fontTable("hhea");
    // The metrics are kept as fractions of an em. The header stores the descent as a negative
    // number and it is turned positive here: with 2048 units per em, 1854 and -434 become about
    // 0.905 and 0.212. A negative line gap counts as none.
    m_ascent = int16At(hhea, 4) / double(m_upem);
    m_descent = -int16At(hhea, 6) / double(m_upem);
    m_leading = std::max(0, int(int16At(hhea, 8))) / double(m_upem);
    m_postScriptName = postScriptNameOf(m_face, raw);
}

double Font::layoutSize(const QFont &font)
{
    const double dpi = TextMeasure::kReferenceDpi;
    // Rounds to whole pixels of the reference resolution, so the size written can differ slightly
    // from the one asked for. At 1200 dpi, 10 points are 166.67 pixels, rounded to 167, which
    // gives 10.02 points. A size set in pixels is taken as it is.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * dpi / 72.0);
    return pixels * 72.0 / dpi;
}

Font::~Font()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

// Returns the text as the operand of a TJ operator, with its width in ems. The reference points
// into the cache, so it should be used before the next call, which may insert a run or empty the
// cache.
const Font::Run &Font::shape(const QString &text)
{
    auto it = m_runs.constFind(text);
    if (it != m_runs.constEnd())
        return *it;
    // Texts that recur (headings, codes, names) are what the cache is for; a report of
    // unique numbers would grow it with the page count, so it starts afresh when full.
    constexpr qsizetype kMaxRuns = 20000;
    // Only the runs are dropped. m_used keeps its glyphs, which pages already written still need.
    if (m_runs.size() >= kMaxRuns)
        m_runs.clear();
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    // Sets direction, script and language from the text itself; HarfBuzz needs them before it can
    // shape.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *position = hb_buffer_get_glyph_positions(buffer, &count);
    Run run;
    run.glyphs.reserve(int(count) * 4 + 8);
    run.glyphs.append("[<");
    long advance = 0;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, this field holds a glyph id and no longer a character.
        const unsigned gid = info[i].codepoint;
        appendHex4(run.glyphs, gid);
        advance += position[i].x_advance;
        // The glyph's own width is what a reader advances by; kerning adjusts it.
        const int adjustment = position[i].x_advance - hb_font_get_glyph_h_advance(m_font, gid);
        // TJ subtracts its numbers, in thousandths of an em, hence the sign: kerning of -100 units
        // at 2048 per em is written as about 48.8 and pulls the next glyph left. After the last
        // glyph there is nothing to move, but run.width still includes its full advance.
        if (adjustment != 0 && i + 1 < count) {
            run.glyphs.append('>');
            appendNumber(run.glyphs, -adjustment * 1000.0 / m_upem);
            run.glyphs.append('<');
        }
        // The first use of a glyph settles its text. Clusters count UTF-16 units, just as QString
        // does, so they can index the text directly.
        if (!m_used.count(gid)) {
            // The characters of the glyph's cluster, for text extraction.
            const unsigned start = info[i].cluster;
            unsigned end = unsigned(text.size());
            for (unsigned j = i + 1; j < count; ++j) {
                if (info[j].cluster != start) {
                    end = std::min(end, info[j].cluster > start ? info[j].cluster : end);
                    break;
                }
            }
            // When a ligature for "fi" starts at 0 and the next cluster at 2, the glyph gets both
            // letters. When one cluster makes several glyphs, those after the first get an empty
            // string, so that extracted text does not repeat the characters.
            m_used.emplace(gid, (i > 0 && info[i - 1].cluster == start)
                                    ? QString()
                                    : text.mid(int(start), int(end - start)));
        }
    }
    run.glyphs.append(">]");
    run.width = advance / double(m_upem);
    hb_buffer_destroy(buffer);
    return *m_runs.insert(text, run);
}

QByteArray Font::subsetProgram() const
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is the .notdef glyph, which a font must have even if no text used it.
    hb_set_add(glyphs, 0);
    for (const auto &used : m_used)
        hb_set_add(glyphs, used.first);
    hb_set_t *dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // These tables serve shaping and naming. The pages already hold finished glyph ids and
    // kerning, so a reader does not need them.
    for (const char *name : {"GSUB", "GPOS", "GDEF", "kern", "name"})
        hb_set_add(dropped, tag(name));
    // The content streams name the font's own glyph ids (CIDToGIDMap /Identity).
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t *subset = hb_subset_or_fail(m_face, input);
    hb_subset_input_destroy(input);
    // If subsetting fails, the whole font is embedded. It has the same glyph ids, so the pages
    // written so far still fit.
    if (!subset)
        return m_sfnt;
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    const QByteArray program(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return program;
}

QByteArray Font::toUnicodeMap() const
{
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<unsigned, QString>> entries;
    for (const auto &used : m_used) {
        // Glyphs with an empty text come later in a cluster whose first glyph already carries the
        // characters.
        if (!used.second.isEmpty())
            entries.push_back(used);
    }
    // A bfchar section may hold at most 100 entries, so 250 glyphs go out as 100, 100 and 50.
    for (size_t from = 0; from < entries.size(); from += 100) {
        const size_t to = std::min(entries.size(), from + 100);
        appendInt(cmap, long(to - from));
        cmap.append(" beginbfchar\n");
        for (size_t i = from; i < to; ++i) {
            cmap.append('<');
            appendHex4(cmap, entries[i].first);
            cmap.append("> <");
            // The text is written in UTF-16 units of four digits each: "fi" becomes 00660069, and
            // a character beyond the basic plane becomes its surrogate pair.
            for (const QChar c : entries[i].second)
                appendHex4(cmap, c.unicode());
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return cmap;
}

// Writes the font from the inside out, each object after those it refers to. The outermost goes
// under the number reserved at construction, which the content streams have been using all along.
void Font::write(ObjectFile &file, int index, bool withCidSet)
{
    // The subset's tag: six capitals that differ from font to font and subset to subset.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(m_postScriptName);
    hash.addData(QByteArray::number(index));
    for (const auto &used : m_used)
        hash.addData(QByteArray::number(used.first));
    const QByteArray digest = hash.result();
    QByteArray name;
    for (int i = 0; i < 6; ++i)
        name.append(char('A' + quint8(digest.at(i)) % 26));
    name += '+' + m_postScriptName;

    const QByteArray program = subsetProgram();
    QByteArray dictionary = " /Length1 ";
    // The length of the font program itself, before any compression of the stream.
    appendInt(dictionary, program.size());
    const int fontFile = file.writeStream(0, dictionary, program);

    // 0 stands for no such stream, as object numbers in use start at 1.
    int cidSet = 0;
    if (withCidSet) {
        const unsigned last = m_used.empty() ? 0 : m_used.rbegin()->first;
        // One bit per glyph id, the highest bit of a byte first. The size follows from the largest
        // id, which is the last key in m_used: for glyph 10 there are two bytes, and its bit is
        // 0x20 in the second.
        QByteArray bits(int(last / 8 + 1), '\0');
        bits[0] = char(0x80); // the .notdef glyph is always in the subset
        for (const auto &used : m_used)
            bits[int(used.first / 8)] =
                char(bits[int(used.first / 8)] | (0x80 >> (used.first % 8)));
        cidSet = file.writeStream(0, QByteArray(), bits);
    }

    // PDF states font measures in thousandths of an em: 1024 units at 2048 per em are 500.
    const auto em = [this](double units) { return units * 1000.0 / m_upem; };
    QByteArray descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4";
    hb_blob_t *headBlob = hb_face_reference_table(m_face, tag("head"));
    unsigned headLength = 0;
    const char *headData = hb_blob_get_data(headBlob, &headLength);
    descriptor.append(" /FontBBox [");
    // The four bounds of the font's box, in the order left, bottom, right, top. The last one ends
    // at byte 44, so a shorter table gives zeros instead of a read past its end.
    for (int offset : {36, 38, 40, 42}) {
        const double value = headLength >= 44 ? qFromBigEndian<qint16>(headData + offset) : 0;
        appendNumber(descriptor, em(value));
        descriptor.append(offset == 42 ? "]" : " ");
    }
    hb_blob_destroy(headBlob);
    descriptor.append(" /ItalicAngle 0 /Ascent ");
    appendNumber(descriptor, m_ascent * 1000);
    descriptor.append(" /Descent ");
    appendNumber(descriptor, -m_descent * 1000);
    descriptor.append(" /CapHeight ");
    appendNumber(descriptor, m_ascent * 1000);
    descriptor.append(" /StemV 80 /FontFile2 ");
    appendInt(descriptor, fontFile);
    descriptor.append(" 0 R");
    if (cidSet) {
        descriptor.append(" /CIDSet ");
        appendInt(descriptor, cidSet);
        descriptor.append(" 0 R");
    }
    descriptor.append(" >>");
    const int descriptorObject = file.write(0, descriptor);

    QByteArray cidFont =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor ";
    appendInt(cidFont, descriptorObject);
    cidFont.append(" 0 R /CIDToGIDMap /Identity /DW 0 /W [");
    // Each glyph gets its own entry of id and width. The width must be the same plain advance that
    // shape() measured its adjustments against, or kerned text would drift. Glyphs not listed fall
    // back to the default width of 0.
    for (const auto &used : m_used) {
        appendInt(cidFont, used.first);
        cidFont.append(" [");
        appendNumber(cidFont, em(hb_font_get_glyph_h_advance(m_font, used.first)));
        cidFont.append("] ");
    }
    cidFont.append("] >>");
    const int cidFontObject = file.write(0, cidFont);
    const int toUnicode = file.writeStream(0, QByteArray(), toUnicodeMap());

    QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    appendInt(type0, cidFontObject);
    type0.append(" 0 R] /ToUnicode ");
    appendInt(type0, toUnicode);
    type0.append(" 0 R >>");
    file.write(m_objectNumber, type0);
}

} // namespace engine::pdf
