#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>
#include <map>
#include <memory>

struct hb_face_t;
struct hb_font_t;

namespace engine::pdf {

class ObjectFile;

/// A font of the document: shapes text with HarfBuzz from the very font file Qt's layout
/// measures with, and at the end embeds the glyphs used as a named CIDFontType2 subset
/// (Identity-H, glyph ids kept) with its widths and a map back to Unicode.
class Font
{
public:
    /// Text shaped once: the glyphs as a TJ array (kerning as adjustments) and the advance.
    struct Run
    {
        QByteArray glyphs; ///< "[<0001...>-12<...>]"
        double width = 0;  ///< advance in em
    };

    /// The face Qt resolves @p font to. Throws OutputError naming @p fileName when it has no
    /// TrueType outlines.
    Font(const QFont &font, int objectNumber, const QString &fileName);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    /// The size @p font sets text in, points: the layout's whole pixels on its 1200-dpi
    /// reference.
    static double layoutSize(const QFont &font);

    /// The font's PostScript name: the same for every size of a face.
    const QByteArray &postScriptName() const { return m_postScriptName; }
    int objectNumber() const { return m_objectNumber; }
    /// In em: ascent above the baseline, descent below it (positive), gap between lines.
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double leading() const { return m_leading; }

    /// The shaped text, cached by text (at most some thousands): unhinted, it is the same at
    /// every size.
    const Run &shape(const QString &text);

    /// Writes the subset and its dictionaries; the Type0 font under objectNumber().
    /// @p withCidSet adds the CIDSet PDF/A asks for. @p index makes the subset tag unique.
    void write(ObjectFile &file, int index, bool withCidSet);

private:
    QByteArray subsetProgram() const;
    QByteArray toUnicodeMap() const;

    int m_objectNumber;
    QByteArray m_sfnt; ///< the font file, rebuilt from the tables Qt has
    hb_face_t *m_face = nullptr;
    hb_font_t *m_font = nullptr;
    int m_upem = 1000;
    double m_ascent = 0;
    double m_descent = 0;
    double m_leading = 0;
    QByteArray m_postScriptName;
    QHash<QString, Run> m_runs;
    std::map<unsigned, QString> m_used; ///< glyph id -> the text it stands for
};

} // namespace engine::pdf
