/*
 * Walks an SQL text once, in the constructor, and records where its :name placeholders stand. A
 * literal or comment is consumed whole, so the loop resumes past its end and never looks at a
 * colon inside it. names() and replaced() work from the recorded positions, replaced() on the copy
 * of the text kept beside them.
 */
#include "db/placeholderscanner.h"

namespace db::sql {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Index just past a literal opened at start by quote, where a doubled quote stands for one.
int endOfQuoted(const QString &text, int start, QChar quote)
{
    const int n = int(text.size());
    for (int i = start + 1; i < n; ++i) {
        if (text.at(i) != quote)
            continue;
        // 'a''b' read from 0 meets quotes at 2 and 3, skips both and closes at 5, giving 6.
        if (i + 1 < n && text.at(i + 1) == quote)
            ++i;
        else
            return i + 1;
    }
    return n;
}

// Oracle's alternative quoting q'<delimiter>...<delimiter>' (also nq'...'): whether one
// opens at i, the q.
bool opensQuoteLiteral(const QString &text, int i)
{
    const int n = int(text.size());
    if ((text.at(i) != u'q' && text.at(i) != u'Q') || i + 2 >= n || text.at(i + 1) != u'\'')
        return false;
    if (text.at(i + 2).isSpace())
        return false;
    // In seq'x' the q ends a longer name and opens nothing; an n before the q is accepted only if
    // no name runs into that n.
    if (i == 0 || !isNameChar(text.at(i - 1)))
        return true;
    const QChar before = text.at(i - 1);
    return (before == u'n' || before == u'N') && (i == 1 || !isNameChar(text.at(i - 2)));
}

int endOfQuoteLiteral(const QString &text, int i)
{
    const QChar open = text.at(i + 2);
    QChar close = open;
    if (open == u'[')
        close = u']';
    else if (open == u'{')
        close = u'}';
    else if (open == u'(')
        close = u')';
    else if (open == u'<')
        close = u'>';
    const int n = int(text.size());
    // The delimiter alone does not close: q'[a]b]' runs on to the ] that a quote follows.
    for (int j = i + 3; j + 1 < n; ++j)
        if (text.at(j) == close && text.at(j + 1) == u'\'')
            return j + 2;
    return n;
}

} // namespace

PlaceholderScanner::PlaceholderScanner(const QString &text) : m_text(text)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == u'-' && next == u'-') {
            const int end = int(text.indexOf(u'\n', i + 2));
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && next == u'*') {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (opensQuoteLiteral(text, i)) {
            // Tested before the plain quote, else q'[it's]' would end at the quote in it's.
            i = endOfQuoteLiteral(text, i);
        } else if (c == u'\'' || c == u'"') {
            i = endOfQuoted(text, i, c);
        } else if (c == u':' && next == u':') {
            // Both colons go at once; stepping by one would read ::int as a placeholder named int.
            i += 2;
        } else if (c == u':' && isNameChar(next)) {
            int end = i + 1;
            while (end < n && isNameChar(text.at(end)))
                ++end;
            m_placeholders.push_back({i, end - i, text.mid(i + 1, end - i - 1)});
            i = end;
        } else {
            ++i;
        }
    }
}

QStringList PlaceholderScanner::names() const
{
    QStringList out;
    for (const Placeholder &p : m_placeholders)
        out << p.name;
    return out;
}

QString PlaceholderScanner::replaced(const std::function<QString(int index)> &marker) const
{
    QString out;
    out.reserve(m_text.size());
    int from = 0;
    for (int k = 0; k < int(m_placeholders.size()); ++k) {
        const Placeholder &p = m_placeholders[k];
        // from is the end of the previous placeholder, so this copies the text between the two,
        // which is empty if they touch.
        out += QStringView(m_text).mid(from, p.position - from);
        out += marker(k);
        from = p.position + p.length;
    }
    out += QStringView(m_text).mid(from);
    return out;
}

} // namespace db::sql
