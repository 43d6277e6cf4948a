/*
 * Turns SQL text into a flat list of tokens in one left-to-right scan and writes such a list back
 * as text with uniform case and spacing. Literals and quoted names are held without their quotes,
 * so code working on the tokens sees plain values; rendering puts the quotes and doublings back.
 * Each branch of the scan consumes its whole token and restarts the loop, which makes the order of
 * the tests part of the grammar. The two helpers at the end search a finished list and rely on
 * literals and comments no longer being mixed with real syntax.
 */
#include "db/sqltokenizer.h"

#include "db/errors.h"

namespace db::sql {

// A QuotedName does not match even with the same text, so a column quoted as "SELECT" is not
// mistaken for the keyword.
bool Token::isWord(const char *upperText) const
{
    return kind == Word && text.compare(QLatin1String(upperText), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Digits, $ and # may continue a word but not start one. The same test serves parameter names,
// which may therefore begin with a digit, as in :1.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Reads a literal delimited by quote, where a doubled quote stands for one.
int readQuoted(const QString &text, int start, QChar quote, QString &out)
{
    // Start is the index of the opening quote; the result is the index just past the closing one,
    // or -1 when the text ends first. For 'it''s' the pair at 3 and 4 adds one quote, the quote at
    // 6 closes, out is it's and 7 is returned.
    int i = start + 1;
    const int n = int(text.size());
    while (i < n) {
        if (text.at(i) == quote) {
            if (i + 1 < n && text.at(i + 1) == quote) {
                out += quote;
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += text.at(i++);
    }
    return -1;
}

} // namespace

Tokens tokenize(const QString &text)
{
    Tokens tokens;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Must come before the symbol test, which would read two minus signs. The newline is left
        // for the whitespace branch, and a comment on the last line simply ends the scan.
        if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                throw DatabaseError(QStringLiteral("Unterminated comment in SQL text"), text);
            i = end + 2;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString value;
            const int end = readQuoted(text, i, c, value);
            if (end < 0)
                throw DatabaseError(c == u'\'' ? QStringLiteral("Unterminated string literal in SQL text")
                                               : QStringLiteral("Unterminated quoted name in SQL text"),
                                    text);
            tokens.push_back({c == u'\'' ? Token::String : Token::QuotedName, value});
            i = end;
            continue;
        }
        // Needs a name character right after the colon, which lets := fall through to the
        // two-character operators.
        if (c == u':' && i + 1 < n && (isWordChar(text.at(i + 1)))) {
            int j = i + 1;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            tokens.push_back({Token::Param, text.mid(i + 1, j - i - 1)});
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            tokens.push_back({Token::Word, text.mid(i, j - i)});
            i = j;
            continue;
        }
        // A dot opens a number just when a digit follows, so .5 is one Number while the dot in A.B
        // stays a Symbol.
        if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == u'.'))
                ++j;
            // The exponent is taken only if a digit follows the letter and its optional sign. Thus
            // 1.5e-3 is one Number, but 2e gives the Number 2 and then the Word e, because j has
            // not moved.
            if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
                int k = j + 1;
                if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    j = k;
                    while (j < n && text.at(j).isDigit())
                        ++j;
                }
            }
            tokens.push_back({Token::Number, text.mid(i, j - i)});
            i = j;
            continue;
        }
        // Looks ahead without moving i: "( + )" becomes a single mark, while "(+5)" falls through
        // and its parenthesis is read as an ordinary Symbol.
        if (c == u'(') {
            // Oracle's outer-join mark, blanks allowed inside.
            int j = i + 1;
            while (j < n && text.at(j).isSpace())
                ++j;
            if (j < n && text.at(j) == u'+') {
                int k = j + 1;
                while (k < n && text.at(k).isSpace())
                    ++k;
                if (k < n && text.at(k) == u')') {
                    tokens.push_back({Token::OuterMark, QStringLiteral("(+)")});
                    i = k + 1;
                    continue;
                }
            }
        }
        // Tried before single characters so that <= is not split into < and =. The spelling ^= is
        // stored as <>, leaving later code one form fewer to recognise.
        static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", ":="};
        bool matched = false;
        if (i + 1 < n) {
            const QString two = text.mid(i, 2);
            for (const char *op : twoChar) {
                if (two == QLatin1String(op)) {
                    tokens.push_back({Token::Symbol, two == QLatin1String("^=") ? QStringLiteral("<>") : two});
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;=<>+-*/%?").contains(c)) {
            tokens.push_back({Token::Symbol, QString(c)});
            ++i;
            continue;
        }
        // Also reached by a lone colon, bar, exclamation mark or caret, which are accepted only as
        // part of a longer token.
        throw DatabaseError(QStringLiteral("Unexpected character '%1' in SQL text").arg(c), text);
    }
    return tokens;
}

namespace {

// The inverse of readQuoted(): each inner quote is doubled again, so it's comes out as 'it''s'.
QString quote(const QString &text, QChar q)
{
    QString out(q);
    for (QChar c : text) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
    return out;
}

bool glueLeft(const Token &t)
{
    return t.kind == Token::Symbol && (t.text == u'.' || t.text == u',' || t.text == u')' || t.text == u';');
}

} // namespace

QString render(const Tokens &tokens, bool positional)
{
    QString out;
    const Token *previous = nullptr;
    for (const Token &t : tokens) {
        QString piece;
        switch (t.kind) {
        case Token::Word: piece = t.text.toUpper(); break;
        case Token::QuotedName: piece = quote(t.text, u'"'); break;
        case Token::String: piece = quote(t.text, u'\''); break;
        // Positional output loses the names, so values must be bound in the order of
        // parameterOccurrences(): :a + :b + :a becomes ? + ? + ? with the names a, b, a.
        case Token::Param: piece = positional ? QStringLiteral("?") : QLatin1Char(':') + t.text; break;
        case Token::Number:
        case Token::Symbol:
        case Token::OuterMark:
        case Token::Raw: piece = t.text; break;
        }
        if (previous) {
            // The tokens f ( a , b ) give F(A, B). Other neighbours keep a blank, which also stops
            // two separate minus signs from joining into a comment.
            const bool glue = glueLeft(t) || previous->isSymbol(".") || previous->isSymbol("(")
                              || (t.isSymbol("(") && (previous->kind == Token::Word || previous->kind == Token::QuotedName));
            if (!glue)
                out += u' ';
        }
        out += piece;
        previous = &t;
    }
    return out;
}

// Looks at Param tokens alone; a placeholder written inside a Raw token is not listed.
QStringList parameterOccurrences(const Tokens &tokens)
{
    QStringList names;
    for (const Token &t : tokens)
        if (t.kind == Token::Param)
            names << t.text;
    return names;
}

// Open must be the index of an opening parenthesis. For ( a ( b ) ) and open 0 the depth runs 1,
// 2, 1, 0 and the result is 5. Parentheses inside literals and the (+) mark are other token kinds
// and do not disturb the count.
int matchingParen(const Tokens &tokens, int open)
{
    int depth = 0;
    for (int i = open; i < int(tokens.size()); ++i) {
        if (tokens[i].isSymbol("("))
            ++depth;
        else if (tokens[i].isSymbol(")") && --depth == 0)
            return i;
    }
    return -1;
}

} // namespace db::sql
