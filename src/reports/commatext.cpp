/*
 * Splits a text into items with one index, p, that only moves forward: each round of the main loop
 * reads one quoted or bare item, then skips blanks and at most one separating comma.
 */
#include "reports/commatext.h"

namespace reports {

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QStringList splitCommaText(const QString &text)
{
    // A NUL ends the text, as it would end the platform's character buffer.
    const qsizetype nul = text.indexOf(QChar(0));
    // The cut also keeps the main loop moving: code 0 is neither a blank nor part of a bare item,
    // so p would stay on it.
    const QString s = nul < 0 ? text : text.left(nul);
    const qsizetype n = s.size();
    QStringList items;
    qsizetype p = 0;
    while (p < n && isBlank(s[p]))
        ++p;
    while (p < n) {
        QString item;
        if (s[p] == u'"') {
            ++p;
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && s[p].unicode() > 32 && s[p] != u',')
                ++p;
            item = s.mid(start, p - start);
        }
        items << item;
        while (p < n && isBlank(s[p]))
            ++p;
        if (p < n && s[p] == u',') {
            // For "a," the main loop ends after this comma, so the empty last item is added here.
            if (p + 1 == n)
                items << QString();
            do
                ++p;
            while (p < n && isBlank(s[p]));
        }
    }
    return items;
}

} // namespace reports
