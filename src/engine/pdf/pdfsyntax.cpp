/*
 * Writes text as a PDF string object, readable where it can be.
 */
#include "engine/pdf/pdfsyntax.h"

namespace engine::pdf {

QByteArray textString(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) {
        QByteArray literal = "(";
        for (const QChar c : text) {
            // Unescaped, these would end the literal early or alter it.
            if (c == u'(' || c == u')' || c == u'\\')
                literal.append('\\');
            literal.append(char(c.unicode()));
        }
        return literal + ')';
    }
    // An "é" gives <FEFF00E9>; characters beyond 16 bits go out as two surrogates.
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        appendHex4(hex, c.unicode());
    return hex + '>';
}

} // namespace engine::pdf
