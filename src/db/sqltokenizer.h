#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace db::sql {

/// One lexical token of an SQL text. Whitespace and comments are dropped.
struct Token
{
    enum Kind {
        Word,        ///< keyword or unquoted identifier
        QuotedName,  ///< "identifier", text without the quotes (doubled quotes undone)
        String,      ///< 'literal', text without the quotes (doubled quotes undone)
        Number,
        Param,       ///< :name, text is the name
        Symbol,      ///< operators and punctuation: ( ) , . ; || <= >= <> != = < > + - * / etc.
        OuterMark,   ///< Oracle's (+)
        Raw,         ///< produced by rewrites: emitted verbatim
    };
    Kind kind = Word;
    QString text;

    bool isWord(const char *upper) const; ///< a Word equal, ignoring case, to upper
    bool isSymbol(const char *symbol) const { return kind == Symbol && text == QLatin1String(symbol); }
    QString upper() const { return text.toUpper(); }

    static Token word(const QString &t) { return {Word, t}; }
    static Token symbol(const QString &t) { return {Symbol, t}; }
    static Token quoted(const QString &t) { return {QuotedName, t}; }
    static Token raw(const QString &t) { return {Raw, t}; }
};

using Tokens = std::vector<Token>;

/// Splits an SQL text into tokens. Throws DatabaseError on an unterminated literal,
/// quoted name or comment.
Tokens tokenize(const QString &text);

/// Writes tokens back as SQL text. Unquoted words are upper-cased (an unquoted
/// Oracle identifier means its upper-case name, which is then also the column name the
/// result reports). Parameters are written as `?` when positional is set, else as :name.
QString render(const Tokens &tokens, bool positional = false);

/// Names of the parameters in order of occurrence (repeats included).
QStringList parameterOccurrences(const Tokens &tokens);

/// Index of the parenthesis that closes the one at open, or -1.
int matchingParen(const Tokens &tokens, int open);

} // namespace db::sql
