/*
 * Turns one Oracle SQL text into text for SQLite or, when the context's target is Postgres, for a
 * PostgreSQL server, by sending a token list through a fixed chain of rewrites. translateOracle
 * drives the chain: statement forms and names are replaced first, then (+) joins become LEFT
 * JOINs, || and built-in functions get equivalents, literals are adjusted, and the tokens are
 * rendered back to text. The order matters, because passes emit Raw tokens that later ones leave
 * as they are, and some output would mislead an earlier pass. A construct that is recognised but
 * cannot be carried over raises DatabaseError, which translateOracle rethrows with the SQL text
 * or, for SET ROLE, a masked one. OracleAdapter keeps finished translations by their source text,
 * except sensitive ones.
 */
#include "db/oracleadapter.h"

#include "db/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace db {

namespace sql {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw DatabaseError(message);
}

bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::QuotedName;
}

// Oracle folds an unquoted name to upper case and keeps a quoted one as written, so names can be
// compared after this step.
QString nameText(const Token &t)
{
    return t.kind == Token::Word ? t.text.toUpper() : t.text;
}

// The range is half-open: end itself is not copied, and begin == end gives an empty list.
Tokens slice(const Tokens &tokens, int begin, int end)
{
    return Tokens(tokens.begin() + begin, tokens.begin() + end);
}

void append(Tokens &out, const Tokens &more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Throws instead of returning -1, so callers can use the result as an index and jump past the
// group without a check of their own.
int closeOf(const Tokens &tokens, int open)
{
    const int close = matchingParen(tokens, open);
    if (close < 0)
        fail(QStringLiteral("Unbalanced parentheses in SQL text"));
    return close;
}

// Arguments of the call whose parentheses are at open and close.
std::vector<Tokens> splitArguments(const Tokens &tokens, int open, int close)
{
    std::vector<Tokens> args;
    // F() has no arguments, which differs from one empty argument; without this test the final
    // push below would add an empty entry.
    if (close == open + 1)
        return args;
    int start = open + 1;
    for (int i = open + 1; i < close; ++i) {
        // Jumping to the closing parenthesis hides the commas of nested calls: F(a, G(b, c)) gives
        // two arguments, a and G(b, c).
        if (tokens[i].isSymbol("(")) {
            i = closeOf(tokens, i);
        } else if (tokens[i].isSymbol(",")) {
            args.push_back(slice(tokens, start, i));
            start = i + 1;
        }
    }
    // The last argument has no comma after it. F(a,) therefore ends in an empty entry, which
    // requireArgs rejects for the functions that are rewritten.
    args.push_back(slice(tokens, start, close));
    return args;
}

// A dotted chain of names starting at i: returns its length in tokens (0 if none).
int chainLength(const Tokens &tokens, int i, QStringList *parts = nullptr)
{
    // Keywords are Word tokens too, so a lone SELECT counts as a chain of length 1; callers have
    // to tell names from keywords themselves.
    if (i >= int(tokens.size()) || !isName(tokens[i]))
        return 0;
    int j = i;
    for (;;) {
        if (parts)
            parts->append(nameText(tokens[j]));
        if (j + 2 < int(tokens.size()) && tokens[j + 1].isSymbol(".") && isName(tokens[j + 2]))
            j += 2;
        else
            break;
    }
    // The length counts the dots as well: A.B.C fills parts with three names and returns 5, so i +
    // length is the first token after the chain.
    return j - i + 1;
}

bool precededByDot(const Tokens &tokens, int i)
{
    return i > 0 && tokens[i - 1].isSymbol(".");
}

bool onServer(const AdapterContext &context)
{
    return context.target == SqlTarget::Postgres;
}

// The function that a stored program's name stands for on the target.
Token programToken(const QString &qualifiedName, const AdapterContext &context)
{
    if (onServer(context))
        return Token::raw(serverFunctionName(qualifiedName.toUpper()));
    // SQLite has no schema-qualified functions, so the whole dotted name becomes a single quoted
    // identifier.
    return Token::quoted(qualifiedName.toUpper());
}

// Enabling a role with its password. The embedded server takes both as literals of a
// statement that is never cached or shown. A server gets neither: the layer asks it for
// a challenge and sends a proof (KORVA_AUTH.SET_ROLE(role, nonce, proof)); the role and
// the password stay with the layer as leading values.
Tokens setRoleCall(const QString &role, const QString &password, const AdapterContext &context,
                   QVariantList *leading)
{
    if (onServer(context)) {
        // The statement returned below holds placeholders only, so a caller that gives no place
        // for the role and the password could not run it.
        if (!leading)
            fail(QStringLiteral("SET ROLE cannot be translated here"));
        *leading = {role, password};
        return {Token::word(QStringLiteral("SELECT")),
                Token::raw(QStringLiteral("KORVA_AUTH.SET_ROLE")),
                Token::symbol(QStringLiteral("(")),
                Token::raw(QStringLiteral("?")),
                Token::symbol(QStringLiteral(",")),
                Token::raw(QStringLiteral("?")),
                Token::symbol(QStringLiteral(",")),
                Token::raw(QStringLiteral("?")),
                Token::symbol(QStringLiteral(")"))};
    }
    return {Token::word(QStringLiteral("SELECT")), Token::quoted(QStringLiteral("SET_ROLE")),
            Token::symbol(QStringLiteral("(")),    Token{Token::String, role},
            Token::symbol(QStringLiteral(",")),    Token{Token::String, password},
            Token::symbol(QStringLiteral(")"))};
}

} // namespace

// ------------------------------------------------------------------ statement forms

Tokens rewriteStatement(const Tokens &input, const AdapterContext &context, bool *sensitive,
                        QVariantList *leading)
{
    // Handles what depends on the statement as a whole: trailing semicolons, SET ROLE, anonymous
    // blocks and DELETE without FROM. The first two kinds of statement return early with a
    // complete replacement; anything else goes on as a single statement.
    Tokens tokens = input;
    // Trailing semicolons are dropped, but one right after END stays, and the block branch below
    // steps over it itself.
    while (!tokens.empty() && tokens.back().isSymbol(";") &&
           !(tokens.size() >= 2 && tokens[tokens.size() - 2].isWord("END")))
        tokens.pop_back();
    if (tokens.empty())
        fail(QStringLiteral("Empty SQL text"));

    if (tokens[0].isWord("SET") && tokens.size() > 1 && tokens[1].isWord("ROLE")) {
        // Set before the form is checked, so that a malformed SET ROLE counts as sensitive too and
        // translateOracle keeps its text out of the error.
        if (sensitive)
            *sensitive = true;
        if (tokens.size() != 6 || !isName(tokens[2]) || !tokens[3].isWord("IDENTIFIED") ||
            !tokens[4].isWord("BY") || !(isName(tokens[5]) || tokens[5].kind == Token::String))
            fail(QStringLiteral(
                "Unsupported form of SET ROLE: only SET ROLE role IDENTIFIED BY password"));
        // The role follows the rules for names and is upper-cased unless quoted, while the
        // password keeps the case it was written in.
        return setRoleCall(nameText(tokens[2]), tokens[5].text, context, leading);
    }

    // A block becomes one SELECT with a column for each call. For SQLite, BEGIN A.P(1); B.Q; END;
    // turns into SELECT "A.P"(1), "B.Q"(). Anything other than calls of known programs and NULL
    // statements is refused, because a SELECT list has no place for it.
    if (tokens[0].isWord("BEGIN") || tokens[0].isWord("DECLARE")) {
        if (tokens[0].isWord("DECLARE"))
            fail(QStringLiteral("Anonymous blocks with declarations are not supported"));
        // From here on, end is the index of the closing END, whether or not a ';' followed it, and
        // serves as the exclusive limit of the block's body.
        int end = int(tokens.size()) - 1;
        if (tokens[end].isSymbol(";"))
            --end;
        if (end < 1 || !tokens[end].isWord("END"))
            fail(QStringLiteral("Anonymous block without END"));
        Tokens out{Token::word(QStringLiteral("SELECT"))};
        int calls = 0;
        int i = 1;
        while (i < end) {
            if (tokens[i].isSymbol(";")) {
                ++i;
                continue;
            }
            // NULL; is PL/SQL's empty statement and yields no column. It counts as one only when a
            // ';' or the END follows directly.
            if (tokens[i].isWord("NULL") && i + 1 <= end &&
                (tokens[i + 1].isSymbol(";") || i + 1 == end)) {
                ++i;
                continue;
            }
            QStringList parts;
            const int length = chainLength(tokens, i, &parts);
            const QString name = parts.join(QLatin1Char('.'));
            // after may equal end, since a last call without its ';' is accepted. Otherwise a '('
            // or a ';' has to follow the name, which turns away assignments such as X := 1.
            const int after = i + length;
            if (length == 0 ||
                (after < end && !tokens[after].isSymbol("(") && !tokens[after].isSymbol(";")))
                fail(QStringLiteral("Anonymous blocks may only call stored procedures"));
            // The known programs are the only names let through, so a misspelt call fails here
            // with its own message. Letter case does not matter, as programToken upper-cases the
            // name anyway.
            if (!context.storedPrograms.contains(name, Qt::CaseInsensitive))
                fail(QStringLiteral("Stored program %1 does not exist").arg(name));
            if (calls++ > 0)
                out.push_back(Token::symbol(QStringLiteral(",")));
            out.push_back(programToken(name, context));
            int next = i + length;
            if (next < end && tokens[next].isSymbol("(")) {
                const int close = closeOf(tokens, next);
                // The argument list is copied with its parentheses and unchanged; names, functions
                // and literals inside it are left to the later passes.
                append(out, slice(tokens, next, close + 1));
                next = close + 1;
            } else {
                // PL/SQL lets a call without arguments omit the parentheses, but in a SELECT the
                // bare name would be read as a column.
                out.push_back(Token::symbol(QStringLiteral("(")));
                out.push_back(Token::symbol(QStringLiteral(")")));
            }
            if (next < end && !tokens[next].isSymbol(";"))
                fail(QStringLiteral("Anonymous blocks may only call stored procedures"));
            i = next;
        }
        // A block holding nothing but NULL; still needs a select list to be a valid statement, so
        // it becomes SELECT NULL.
        if (calls == 0)
            out.push_back(Token::word(QStringLiteral("NULL")));
        return out;
    }

    // The driver runs one statement per text, as Oracle's does (ORA-00911); a rewrite
    // must not join the pieces around a ';' into one.
    for (const Token &t : tokens)
        if (t.isSymbol(";"))
            fail(QStringLiteral("More than one statement in one SQL text (';')"));
    // Oracle lets DELETE T stand without FROM; both targets require the word.
    if (tokens[0].isWord("DELETE") && tokens.size() > 1 && !tokens[1].isWord("FROM"))
        tokens.insert(tokens.begin() + 1, Token::word(QStringLiteral("FROM")));
    return tokens;
}

// ------------------------------------------------------------------ names

Tokens rewriteNames(const Tokens &tokens, const AdapterContext &context)
{
    // Walks the tokens one dotted chain at a time. The cases are tried from the most specific to
    // the least: table form, stored program, redirected table, then the single words SYSDATE, USER
    // and DUAL. A chain that none of them takes is copied as it is. Each case leaves i on the last
    // token it used, since the loop adds one.
    Tokens out;
    const int n = int(tokens.size());
    for (int i = 0; i < n; ++i) {
        const Token &t = tokens[i];
        // A name after a dot that was not taken as part of a chain is a qualified tail, and must
        // not be mistaken for a word such as USER.
        if (!isName(t) || precededByDot(tokens, i)) {
            out.push_back(t);
            continue;
        }
        QStringList parts;
        const int length = chainLength(tokens, i, &parts);
        const int next = i + length;
        const bool call = next < n && tokens[next].isSymbol("(");
        const QString name = parts.join(QLatin1Char('.'));

        // F(args) becomes (SELECT R10_LINHA FROM F__LINHAS(args) R10_LINHA). The outer parentheses
        // make it a scalar subquery that can stand wherever the call stood.
        if (call && onServer(context) &&
            context.tableFormPrograms.contains(name, Qt::CaseInsensitive)) {
            // A per-row program read through its table form: a subquery the planner
            // inlines and plans once, instead of a function call per row.
            const int close = closeOf(tokens, next);
            append(out,
                   {Token::symbol(QStringLiteral("(")), Token::word(QStringLiteral("SELECT")),
                    Token::raw(QStringLiteral("R10_LINHA")), Token::word(QStringLiteral("FROM")),
                    Token::raw(serverFunctionName(name.toUpper()) + QStringLiteral("__LINHAS"))});
            // Since i jumps past the closing parenthesis, the arguments have to be rewritten here
            // by recursion. In the other cases the loop reaches them by itself.
            append(out, rewriteNames(slice(tokens, next, close + 1), context));
            append(out,
                   {Token::raw(QStringLiteral("R10_LINHA")), Token::symbol(QStringLiteral(")"))});
            i = close;
            continue;
        }
        // Oracle allows a function without arguments to be called by name alone, so S.F gains an
        // empty pair of parentheses. When the call has its own, only the name is replaced and the
        // loop goes on with the arguments.
        if (parts.size() >= 2 && context.storedPrograms.contains(name, Qt::CaseInsensitive)) {
            out.push_back(programToken(name, context));
            if (!call) {
                out.push_back(Token::symbol(QStringLiteral("(")));
                out.push_back(Token::symbol(QStringLiteral(")")));
            }
            i = next - 1;
            continue;
        }
        // The first two parts are looked up as schema and table, but alias.column has the same
        // shape and is asked about too. An empty answer therefore has to mean that the pair is no
        // redirected table.
        if (parts.size() >= 2 && context.redirectTable) {
            const QString table = (parts[0] + QLatin1Char('.') + parts[1]).toUpper();
            const QString target = context.redirectTable(table);
            if (!target.isEmpty()) {
                out.push_back(Token::raw(target));
                // Keep a column that follows (schema.table.column).
                for (int k = i + 3; k < next; ++k)
                    out.push_back(tokens[k]);
                // The redirected schema, dot and table took three tokens, so in S.T.C the copying
                // above starts at the second dot and yields the target followed by .C.
                i = next - 1;
                continue;
            }
        }
        // schema.name( is a call of a stored program, unless it names the table of an
        // INSERT with its column list.
        if (parts.size() >= 2 && call && !(!out.empty() && out.back().isWord("INTO")))
            fail(QStringLiteral("Stored program %1 does not exist").arg(name));
        // Only an unquoted single word can be one of the pseudo-names below: "USER" in quotes or
        // T.USER is an ordinary column, and a following '(' makes it a function call.
        if (parts.size() == 1 && t.kind == Token::Word && !call) {
            // DUAL is replaced only where a table reference can begin, after FROM or a comma. The
            // test looks at the tokens already written, not at the input.
            const bool afterFrom =
                !out.empty() && (out.back().isWord("FROM") || out.back().isSymbol(","));
            if (t.isWord("SYSDATE")) {
                // The server's local time without a time zone, whole seconds, as Oracle's DATE.
                if (onServer(context))
                    out.push_back(Token::raw(QStringLiteral("LOCALTIMESTAMP(0)")));
                else
                    append(out, {Token::word(QStringLiteral("R10_SYSDATE")),
                                 Token::symbol(QStringLiteral("(")),
                                 Token::symbol(QStringLiteral(")"))});
                continue;
            }
            if (t.isWord("USER")) {
                // The login user, also after the application role is on.
                if (onServer(context))
                    out.push_back(Token::raw(QStringLiteral("CAST(SESSION_USER AS VARCHAR)")));
                else
                    append(out, {Token::quoted(QStringLiteral("USER")),
                                 Token::symbol(QStringLiteral("(")),
                                 Token::symbol(QStringLiteral(")"))});
                continue;
            }
            if (t.isWord("DUAL") && afterFrom) {
                // The subquery is one Raw token, so later passes see neither its parentheses nor
                // its literal. DUAL stays behind as the alias, which keeps a reference such as
                // DUAL.DUMMY valid.
                append(out, {Token::raw(QStringLiteral("(SELECT 'X' AS DUMMY)")),
                             Token::word(QStringLiteral("DUAL"))});
                continue;
            }
        }
        for (int k = i; k < next; ++k)
            out.push_back(tokens[k]);
        i = next - 1;
    }
    return out;
}

// ------------------------------------------------------------------ outer joins

namespace {

bool isSetOperator(const Token &t)
{
    return t.isWord("UNION") || t.isWord("INTERSECT") || t.isWord("MINUS") || t.isWord("EXCEPT");
}

bool startsSubquery(const Tokens &tokens, int open)
{
    // Tells a subquery from a plain group or an argument list by the word after the parenthesis.
    return open + 1 < int(tokens.size()) &&
           (tokens[open + 1].isWord("SELECT") || tokens[open + 1].isWord("WITH"));
}

// Whether tokens hold a (+) outside nested subqueries.
bool hasMark(const Tokens &tokens, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        // Marks inside a subquery belong to that query block. Plain parentheses are searched, so
        // the mark in (A.X = B.X(+)) is found.
        if (tokens[i].isSymbol("(") && startsSubquery(tokens, i)) {
            i = closeOf(tokens, i);
            continue;
        }
        if (tokens[i].kind == Token::OuterMark)
            return true;
    }
    return false;
}

bool hasTopLevelWord(const Tokens &tokens, int begin, int end, const char *word)
{
    // Any parenthesised group is skipped, not just subqueries: A = 1 OR B = 2 holds a top-level
    // OR, (A = 1 OR B = 2) does not.
    for (int i = begin; i < end; ++i) {
        if (tokens[i].isSymbol("("))
            i = closeOf(tokens, i);
        else if (tokens[i].isWord(word))
            return true;
    }
    return false;
}

// Whether tokens hold the word at any depth of parentheses, subqueries aside.
bool hasWordOutsideSubqueries(const Tokens &tokens, const char *word)
{
    for (int i = 0; i < int(tokens.size()); ++i) {
        if (tokens[i].isSymbol("(") && startsSubquery(tokens, i))
            i = closeOf(tokens, i);
        else if (tokens[i].isWord(word))
            return true;
    }
    return false;
}

// Splits a condition into its AND-ed parts; a part that is wholly in parentheses and
// holds only AND-ed parts itself is split too.
void splitConjuncts(const Tokens &tokens, std::vector<Tokens> &out)
{
    const int n = int(tokens.size());
    // Unwraps only when the first parenthesis closes at the very end; in (A = 1) AND (B = 2) it
    // closes earlier. A group with a bare OR keeps its parentheses, because they carry the
    // precedence.
    if (n >= 2 && tokens[0].isSymbol("(") && closeOf(tokens, 0) == n - 1 &&
        !startsSubquery(tokens, 0) && !hasTopLevelWord(tokens, 1, n - 1, "OR")) {
        splitConjuncts(slice(tokens, 1, n - 1), out);
        return;
    }
    // AND binds tighter than OR, so cutting A AND B OR C at the AND would change its meaning. The
    // condition stays in one piece.
    if (hasTopLevelWord(tokens, 0, n, "OR")) {
        out.push_back(tokens);
        return;
    }
    int start = 0;
    bool inBetween = false;
    for (int i = 0; i < n; ++i) {
        if (tokens[i].isSymbol("(")) {
            i = closeOf(tokens, i);
        } else if (tokens[i].isWord("BETWEEN")) {
            // The AND of a BETWEEN is no connective. In X BETWEEN 1 AND 5 AND Y = 2 the first AND
            // only clears the flag, and the second one splits off X BETWEEN 1 AND 5.
            inBetween = true;
        } else if (tokens[i].isWord("AND")) {
            if (inBetween) {
                inBetween = false;
                continue;
            }
            const Tokens part = slice(tokens, start, i);
            // A parenthesised part is opened further only if it holds a mark, so that each marked
            // condition can be assigned to its own table. Parts without marks go back to the WHERE
            // clause as they were written.
            if (part.size() >= 2 && part.front().isSymbol("(") &&
                hasMark(part, 0, int(part.size())))
                splitConjuncts(part, out);
            else
                out.push_back(part);
            start = i + 1;
        }
    }
    // With no AND split off, last is the whole condition, which the unwrapping above
    // kept whole on purpose: splitting it again would never end.
    const Tokens last = slice(tokens, start, n);
    if (start > 0 && last.size() >= 2 && last.front().isSymbol("(") &&
        closeOf(last, 0) == int(last.size()) - 1 && hasMark(last, 0, int(last.size())))
        splitConjuncts(last, out);
    else
        out.push_back(last);
}

// One table reference of a comma-separated FROM clause, together with the join conditions gathered
// for it while the WHERE clause is taken apart.
struct FromItem
{
    Tokens tokens;
    QString key; ///< alias, else the table's own name, upper-case
    // Set when a condition marks one of this table's columns with (+); the table is then attached
    // by LEFT JOIN instead of being listed.
    bool inner = false;
    // The conditions for its ON clause, with the marks already removed.
    std::vector<Tokens> on;
    // Indexes into the same item list of the other tables that the ON conditions name; all of them
    // have to be placed before this one.
    QSet<int> dependsOn;
};

// Finds the name by which columns refer to the table: S.T A gives A, and S.T gives T, since a name
// after a dot is no alias. A redirected table is one Raw token, of which the part after the last
// dot counts. A subquery without an alias gives an empty key. The item must not be empty;
// rewriteBlock checks that before the call.
QString itemKey(const Tokens &item)
{
    const Token &last = item.back();
    if (item.size() > 1 && isName(last) && !item[item.size() - 2].isSymbol("."))
        return nameText(last).toUpper();
    if (last.kind == Token::Raw) {
        const QString text = last.text;
        return text.mid(text.lastIndexOf(u'.') + 1).toUpper();
    }
    if (isName(last))
        return nameText(last).toUpper();
    return {};
}

// Rebuilds one query block whose WHERE clause uses (+). FROM A, B WHERE A.ID = B.ID(+) AND B.K(+)
// = 1 AND A.Z = 2 becomes FROM A LEFT JOIN B ON (A.ID = B.ID) AND (B.K = 1) WHERE A.Z = 2. The
// block must begin at its SELECT and hold no set operator at its own level; rewriteOuterJoins cuts
// it that way.
Tokens rewriteBlock(const Tokens &block, SqlTarget target)
{
    const int n = int(block.size());
    // A block without marks is returned untouched, so its comma joins, or any JOIN syntax it uses,
    // stay as written.
    if (!hasMark(block, 0, n))
        return block;
    // Only words at the block's own level are considered, so the FROM of a subquery in the select
    // list is not taken for this one. whereEnd stays at n when no clause follows the WHERE.
    int from = -1, where = -1, whereEnd = n;
    for (int i = 0; i < n; ++i) {
        const Token &t = block[i];
        if (t.isSymbol("(")) {
            i = closeOf(block, i);
            continue;
        }
        if (t.isWord("FROM") && from < 0)
            from = i;
        else if (t.isWord("WHERE") && where < 0)
            where = i;
        else if (where >= 0 && (t.isWord("GROUP") || t.isWord("ORDER") || t.isWord("HAVING") ||
                                t.isWord("CONNECT") || t.isWord("START"))) {
            whereEnd = i;
            break;
        }
    }
    if (from < 0 || where < 0 || hasMark(block, 0, where) || hasMark(block, whereEnd, n))
        fail(QStringLiteral(
            "Outer-join mark (+) outside the WHERE clause of a comma join is not supported"));

    std::vector<FromItem> items;
    int start = from + 1;
    // The loop includes the WHERE position itself, which closes the last table reference in the
    // way a comma closes the others.
    for (int i = from + 1; i <= where; ++i) {
        if (i < where && block[i].isSymbol("(")) {
            i = closeOf(block, i);
            continue;
        }
        if (i < where && (block[i].isWord("JOIN") || block[i].isWord("ON")))
            fail(QStringLiteral("Outer-join mark (+) together with JOIN syntax is not supported"));
        if (i == where || block[i].isSymbol(",")) {
            FromItem item;
            item.tokens = slice(block, start, i);
            if (item.tokens.empty())
                fail(QStringLiteral("Empty table reference in FROM"));
            item.key = itemKey(item.tokens);
            items.push_back(item);
            start = i + 1;
        }
    }
    // Keys and the qualifiers looked up are both upper-case. With equal keys the first item wins,
    // and -1 means that no table of this FROM clause has the name.
    auto findItem = [&](const QString &key) {
        for (int k = 0; k < int(items.size()); ++k)
            if (items[k].key == key)
                return k;
        return -1;
    };

    std::vector<Tokens> conjuncts;
    splitConjuncts(slice(block, where + 1, whereEnd), conjuncts);
    std::vector<Tokens> remaining;
    for (Tokens &c : conjuncts) {
        const int cn = int(c.size());
        // A condition without a mark filters the joined result, so it has to stay in WHERE. Moved
        // into an ON clause, it would no longer remove rows.
        if (!hasMark(c, 0, cn)) {
            remaining.push_back(c);
            continue;
        }
        // An OR anywhere in the condition counts, also inside plain parentheses, because its
        // branches cannot be handed to an ON clause one by one.
        if (hasWordOutsideSubqueries(c, "OR"))
            fail(QStringLiteral("Outer-join mark (+) inside an OR condition is not supported"));
        QSet<int> marked, referenced;
        // Collects the tables the condition marks and the ones it merely names, and erases the
        // marks on the way. The loop steps from chain to chain, so a mark met on its own was not
        // preceded by a column name.
        for (int j = 0; j < int(c.size()); ++j) {
            if (c[j].kind == Token::OuterMark)
                fail(QStringLiteral("Outer-join mark (+) must follow a qualified column"));
            if (!isName(c[j]) || precededByDot(c, j))
                continue;
            QStringList parts;
            const int length = chainLength(c, j, &parts);
            const int after = j + length;
            const int size = int(c.size());
            const bool markedRef = after < size && c[after].kind == Token::OuterMark;
            if (parts.size() >= 2 && !(after < size && c[after].isSymbol("("))) {
                // The part just before the column is the qualifier: B in B.ID, and T in S.T.ID. It
                // is compared with the table keys, so a schema in front plays no role.
                const QString qualifier = parts[parts.size() - 2].toUpper();
                const int item = findItem(qualifier);
                if (item >= 0)
                    (markedRef ? marked : referenced).insert(item);
                else if (markedRef)
                    fail(QStringLiteral(
                             "Outer-join mark (+) on %1, which names no table of the FROM clause")
                             .arg(parts.join(QLatin1Char('.'))));
            } else if (markedRef) {
                fail(QStringLiteral(
                         "Outer-join mark (+) on the unqualified column %1 is not supported")
                         .arg(parts.join(QLatin1Char('.'))));
            }
            if (markedRef)
                c.erase(c.begin() + after);
            // The name chain ends at after - 1. With the mark erased, the token that followed it
            // has moved to index after, which is where the loop continues.
            j = after - 1;
        }
        // Each mark either recorded a table above or raised an error, so a size other than 1 means
        // that several tables are marked. Two marks on the same table, as in B.X(+) = B.Y(+),
        // count once.
        if (marked.size() != 1)
            fail(QStringLiteral(
                "Outer-join marks (+) on columns of more than one table in one condition"));
        const int inner = *marked.begin();
        // The marked table may also appear without a mark in the same condition; it must not wait
        // for itself, or it could not be placed.
        referenced.remove(inner);
        items[inner].inner = true;
        items[inner].on.push_back(c);
        items[inner].dependsOn.unite(referenced);
    }

    Tokens fromTokens;
    QSet<int> placed;
    // Tables without a mark come first, in their original order, to form the base that the LEFT
    // JOINs are attached to.
    for (int k = 0; k < int(items.size()); ++k) {
        if (items[k].inner)
            continue;
        // In standard SQL a JOIN binds tighter than a comma, so an ON could not name the
        // tables before the comma; CROSS JOIN keeps them all in reach.
        if (!fromTokens.empty() && target == SqlTarget::Postgres)
            append(fromTokens,
                   {Token::word(QStringLiteral("CROSS")), Token::word(QStringLiteral("JOIN"))});
        else if (!fromTokens.empty())
            fromTokens.push_back(Token::symbol(QStringLiteral(",")));
        append(fromTokens, items[k].tokens);
        placed.insert(k);
    }
    // If each table carries a mark, as in A.X(+) = B.X AND B.Y(+) = A.Y, there is no base to start
    // from.
    if (placed.isEmpty())
        fail(QStringLiteral("Outer-join marks (+) leave no table to join to"));
    // Each ON may only name tables already joined, so place a table after those it
    // depends on.
    for (;;) {
        // Each round places the first waiting table whose dependencies are all placed, then starts
        // over. With FROM A, C, B WHERE A.X = B.X(+) AND B.Y = C.Y(+), C has to wait for B, so the
        // result joins A, then B, then C.
        int next = -1;
        bool pending = false;
        for (int k = 0; k < int(items.size()); ++k) {
            if (!items[k].inner || placed.contains(k))
                continue;
            pending = true;
            bool ready = true;
            for (int dep : std::as_const(items[k].dependsOn))
                ready = ready && placed.contains(dep);
            if (ready) {
                next = k;
                break;
            }
        }
        if (!pending)
            break;
        // Tables are still waiting, but none is ready: they depend on one another, and no order of
        // joins would satisfy all ON clauses.
        if (next < 0)
            fail(QStringLiteral("Outer joins (+) that depend on each other in a circle"));
        append(fromTokens,
               {Token::word(QStringLiteral("LEFT")), Token::word(QStringLiteral("JOIN"))});
        append(fromTokens, items[next].tokens);
        fromTokens.push_back(Token::word(QStringLiteral("ON")));
        bool first = true;
        for (const Tokens &c : items[next].on) {
            if (!first)
                fromTokens.push_back(Token::word(QStringLiteral("AND")));
            first = false;
            // Each condition gets its own parentheses, so whatever operators it holds cannot
            // regroup with the AND between them.
            fromTokens.push_back(Token::symbol(QStringLiteral("(")));
            append(fromTokens, c);
            fromTokens.push_back(Token::symbol(QStringLiteral(")")));
        }
        placed.insert(next);
    }

    Tokens out = slice(block, 0, from + 1);
    append(out, fromTokens);
    // When all conditions moved into ON clauses, the WHERE keyword goes too, as nothing would
    // follow it.
    if (!remaining.empty()) {
        out.push_back(Token::word(QStringLiteral("WHERE")));
        bool first = true;
        for (const Tokens &c : remaining) {
            if (!first)
                out.push_back(Token::word(QStringLiteral("AND")));
            first = false;
            // A condition with a bare OR needs parentheses once it is joined to others by AND,
            // which binds tighter.
            const bool wrap = hasTopLevelWord(c, 0, int(c.size()), "OR");
            if (wrap)
                out.push_back(Token::symbol(QStringLiteral("(")));
            append(out, c);
            if (wrap)
                out.push_back(Token::symbol(QStringLiteral(")")));
        }
    }
    append(out, slice(block, whereEnd, n));
    return out;
}

} // namespace

// Works from the inside out: the content of each parenthesised group is rewritten first, then this
// level is cut at its set operators and each piece goes to rewriteBlock. By the time an outer
// block is examined, the marks of its subqueries have been dealt with.
Tokens rewriteOuterJoins(const Tokens &tokens, SqlTarget target)
{
    // Nested groups first, so every query block is handled on its own.
    Tokens level;
    const int n = int(tokens.size());
    for (int i = 0; i < n; ++i) {
        if (tokens[i].isSymbol("(")) {
            const int close = closeOf(tokens, i);
            level.push_back(tokens[i]);
            append(level, rewriteOuterJoins(slice(tokens, i + 1, close), target));
            level.push_back(tokens[close]);
            i = close;
        } else {
            level.push_back(tokens[i]);
        }
    }
    Tokens out;
    const int m = int(level.size());
    int start = 0;
    // Writes out the piece from start up to end. Tokens before its first top-level SELECT, such as
    // INSERT INTO T, are copied unchanged, and a piece without a SELECT is copied whole.
    auto flush = [&](int end) {
        int select = -1;
        for (int i = start; i < end; ++i) {
            if (level[i].isSymbol("(")) {
                i = closeOf(level, i);
                continue;
            }
            if (level[i].isWord("SELECT")) {
                select = i;
                break;
            }
        }
        if (select < 0) {
            append(out, slice(level, start, end));
            return;
        }
        append(out, slice(level, start, select));
        append(out, rewriteBlock(slice(level, select, end), target));
    };
    for (int i = 0; i < m; ++i) {
        if (level[i].isSymbol("(")) {
            i = closeOf(level, i);
            continue;
        }
        if (isSetOperator(level[i])) {
            flush(i);
            out.push_back(level[i]);
            start = i + 1;
            // ALL belongs to the operator and is copied along with it, so that the next block
            // starts at its own SELECT.
            if (start < m && level[start].isWord("ALL")) {
                out.push_back(level[start]);
                ++start;
            }
            i = start - 1;
        }
    }
    // No operator follows the last block, or the only one, so it has to be written here.
    flush(m);
    return out;
}

// ------------------------------------------------------------------ concatenation

namespace {

// Words at which an expression ends, so that operands on either side of them are not joined into
// one concatenation. CASE is absent because concatLevel takes CASE to END as a single operand;
// WHEN, THEN and ELSE are here to divide the inside of it.
const QSet<QString> &boundaryWords()
{
    static const QSet<QString> words = {
        QStringLiteral("SELECT"),    QStringLiteral("DISTINCT"),  QStringLiteral("UNIQUE"),
        QStringLiteral("ALL"),       QStringLiteral("FROM"),      QStringLiteral("WHERE"),
        QStringLiteral("AND"),       QStringLiteral("OR"),        QStringLiteral("NOT"),
        QStringLiteral("AS"),        QStringLiteral("IS"),        QStringLiteral("IN"),
        QStringLiteral("LIKE"),      QStringLiteral("ESCAPE"),    QStringLiteral("BETWEEN"),
        QStringLiteral("EXISTS"),    QStringLiteral("WHEN"),      QStringLiteral("THEN"),
        QStringLiteral("ELSE"),      QStringLiteral("END"),       QStringLiteral("GROUP"),
        QStringLiteral("BY"),        QStringLiteral("ORDER"),     QStringLiteral("HAVING"),
        QStringLiteral("UNION"),     QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
        QStringLiteral("EXCEPT"),    QStringLiteral("ASC"),       QStringLiteral("DESC"),
        QStringLiteral("ON"),        QStringLiteral("JOIN"),      QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),     QStringLiteral("INNER"),     QStringLiteral("OUTER"),
        QStringLiteral("FULL"),      QStringLiteral("CROSS"),     QStringLiteral("SET"),
        QStringLiteral("VALUES"),    QStringLiteral("INTO"),      QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),    QStringLiteral("OVER"),
        QStringLiteral("PARTITION"), QStringLiteral("NULLS"),     QStringLiteral("WITH"),
    };
    return words;
}

// A piece of an expression as concatLevel classifies it. Operand, Sign and Multiply stay within a
// term, Additive (+, - or ||) separates terms, and Boundary ends the expression altogether.
struct Unit
{
    enum Kind { Operand, Sign, Multiply, Additive, Boundary };
    Kind kind;
    Tokens tokens;
};

Tokens concatLevel(const Tokens &tokens, SqlTarget target);

// The matching END of the CASE at i, skipping nested groups and CASEs.
int caseEnd(const Tokens &tokens, int i)
{
    // The CASE at i raises the depth to 1, and each nested CASE and its END cancel out, so the END
    // that brings it back to 0 is the matching one.
    int depth = 0;
    for (int j = i; j < int(tokens.size()); ++j) {
        if (tokens[j].isSymbol("(")) {
            j = closeOf(tokens, j);
        } else if (tokens[j].isWord("CASE")) {
            ++depth;
        } else if (tokens[j].isWord("END") && --depth == 0) {
            return j;
        }
    }
    fail(QStringLiteral("CASE without END"));
}

// Writes one expression. Without || its tokens come out as they were. With one, runs of || turn
// into a single call, while + and - become parenthesised pairs: A + 1 || B || C gives
// ORA_CONCAT((A + 1), B, C), and A || 1 + 2 gives (ORA_CONCAT(A, 1) + 2).
Tokens emitSegment(const std::vector<Unit> &units, SqlTarget target)
{
    bool any = false;
    for (const Unit &u : units)
        any = any || (u.kind == Unit::Additive && u.tokens.front().isSymbol("||"));
    Tokens out;
    if (!any) {
        for (const Unit &u : units)
            append(out, u.tokens);
        return out;
    }
    // Terms separated by + - ||, folded from the left as Oracle does (all three
    // have the same precedence).
    std::vector<Tokens> terms(1);
    // There is always one term more than there are operators; ops[k] stands between terms[k] and
    // terms[k + 1].
    std::vector<QString> ops;
    for (const Unit &u : units) {
        if (u.kind == Unit::Additive) {
            ops.push_back(u.tokens.front().text);
            terms.emplace_back();
        } else {
            append(terms.back(), u.tokens);
        }
    }
    // acc is the value of everything to the left so far. While a || run is open, its operands
    // gather in concatArgs and acc is out of date until closeConcat replaces it with the finished
    // call.
    Tokens acc = terms[0];
    std::vector<Tokens> concatArgs;
    bool inConcat = false;
    auto closeConcat = [&]() {
        // PostgreSQL's CONCAT already skips nulls; Oracle's empty result is null.
        const bool server = target == SqlTarget::Postgres;
        Tokens call{Token::word(server ? QStringLiteral("CONCAT") : QStringLiteral("ORA_CONCAT")),
                    Token::symbol(QStringLiteral("("))};
        for (size_t k = 0; k < concatArgs.size(); ++k) {
            if (k)
                call.push_back(Token::symbol(QStringLiteral(",")));
            append(call, concatArgs[k]);
        }
        call.push_back(Token::symbol(QStringLiteral(")")));
        if (server) {
            Tokens nullIf{Token::word(QStringLiteral("NULLIF")),
                          Token::symbol(QStringLiteral("("))};
            append(nullIf, call);
            // Raw: the empty text itself, which the later rewrite of '' into NULL must not touch.
            append(nullIf, {Token::symbol(QStringLiteral(",")), Token::raw(QStringLiteral("''")),
                            Token::symbol(QStringLiteral(")"))});
            call = nullIf;
        }
        acc = call;
        concatArgs.clear();
        inConcat = false;
    };
    for (size_t k = 0; k < ops.size(); ++k) {
        // An operator followed by a boundary or by another || leaves an empty term, which would
        // otherwise end up as an empty argument in the call.
        const Tokens &term = terms[k + 1];
        if (term.empty())
            fail(QStringLiteral("Operator %1 without a right operand").arg(ops[k]));
        if (ops[k] == QLatin1String("||")) {
            if (!inConcat) {
                // The first || of a run takes the value so far as its first argument; later ones
                // just add theirs, so A || B || C becomes one call with three arguments instead of
                // nested calls.
                concatArgs = {acc};
                inConcat = true;
            }
            concatArgs.push_back(term);
        } else {
            if (inConcat)
                closeConcat();
            // The parentheses fix the left-to-right grouping, which a later step in the fold might
            // otherwise disturb.
            Tokens sum{Token::symbol(QStringLiteral("("))};
            append(sum, acc);
            sum.push_back(Token::symbol(ops[k]));
            append(sum, term);
            sum.push_back(Token::symbol(QStringLiteral(")")));
            acc = sum;
        }
    }
    if (inConcat)
        closeConcat();
    if (acc.empty() || terms[0].empty())
        fail(QStringLiteral("Operator || without a left operand"));
    return acc;
}

// Classifies the tokens of one parenthesis level into units, then writes them segment by segment
// between boundaries. Groups and CASE blocks are processed by recursion and return as finished
// operands.
Tokens concatLevel(const Tokens &tokens, SqlTarget target)
{
    std::vector<Unit> units;
    const int n = int(tokens.size());
    auto lastIsOperand = [&]() { return !units.empty() && units.back().kind == Unit::Operand; };
    for (int i = 0; i < n; ++i) {
        const Token &t = tokens[i];
        if (t.isSymbol("(")) {
            const int close = closeOf(tokens, i);
            Tokens group{t};
            append(group, concatLevel(slice(tokens, i + 1, close), target));
            group.push_back(tokens[close]);
            i = close;
            // A call: the group belongs to the name before it.
            if (lastIsOperand() && isName(units.back().tokens.back()))
                append(units.back().tokens, group);
            else
                units.push_back({Unit::Operand, group});
            // A Raw function name is not recognised as a name above, so its argument group becomes
            // a second operand. No boundary comes between the two, and emitSegment puts them back
            // into the same term.
            continue;
        }
        if (t.isWord("CASE")) {
            const int end = caseEnd(tokens, i);
            Tokens block{t};
            append(block, concatLevel(slice(tokens, i + 1, end), target));
            block.push_back(tokens[end]);
            units.push_back({Unit::Operand, block});
            i = end;
            continue;
        }
        // Keeps a qualified name or T.* together in one operand, so that the * is not taken for a
        // multiplication.
        if (t.isSymbol(".") && lastIsOperand()) {
            units.back().tokens.push_back(t);
            if (i + 1 < n && (isName(tokens[i + 1]) || tokens[i + 1].isSymbol("*"))) {
                units.back().tokens.push_back(tokens[i + 1]);
                ++i;
            }
            continue;
        }
        if (t.kind == Token::OuterMark && lastIsOperand()) {
            units.back().tokens.push_back(t);
            continue;
        }
        // CASE has been handled by now, and a boundary word leaves no operand behind it. A group
        // after it, as in IN (1, 2), is therefore not treated as its argument list.
        if (t.kind == Token::Word && boundaryWords().contains(t.upper())) {
            units.push_back({Unit::Boundary, {t}});
            continue;
        }
        if (t.kind == Token::Symbol) {
            if (t.text == QLatin1String("||")) {
                units.push_back({Unit::Additive, {t}});
            } else if (t.text == QLatin1String("+") || t.text == QLatin1String("-")) {
                // After an operand, + or - joins two terms; anywhere else it is a sign and belongs
                // to the term that follows. In A || -1 the minus thus stays with the 1. A division
                // written below as * 1.0 / makes 7 / 2 give 3.5 instead of 3, for both targets.
                units.push_back({lastIsOperand() ? Unit::Additive : Unit::Sign, {t}});
            } else if (t.text == QLatin1String("/") && lastIsOperand()) {
                // SQLite divides integers as integers; Oracle's NUMBER does not.
                units.push_back(
                    {Unit::Multiply,
                     {Token::symbol(QStringLiteral("*")), Token::raw(QStringLiteral("1.0")),
                      Token::symbol(QStringLiteral("/"))}});
            } else if (t.text == QLatin1String("*") || t.text == QLatin1String("/") ||
                       t.text == QLatin1String("%")) {
                // A * with no operand before it is not a multiplication but the star of SELECT *
                // or COUNT(*).
                units.push_back({lastIsOperand() ? Unit::Multiply : Unit::Operand, {t}});
            } else {
                // Commas, comparisons and the remaining symbols end the expression; || binds
                // tighter than a comparison, so nothing may be gathered across them.
                units.push_back({Unit::Boundary, {t}});
            }
            continue;
        }
        // Two operands in a row: the second starts a new expression (an alias).
        if (lastIsOperand())
            units.push_back({Unit::Boundary, {}});
        // In A || B NAME, the empty boundary pushed above closes the expression after B. Without
        // it the alias NAME would become part of the last argument of the call.
        units.push_back({Unit::Operand, {t}});
    }

    Tokens out;
    std::vector<Unit> segment;
    for (Unit &u : units) {
        if (u.kind == Unit::Boundary) {
            append(out, emitSegment(segment, target));
            segment.clear();
            append(out, u.tokens);
        } else {
            segment.push_back(std::move(u));
        }
    }
    // The last segment has no boundary after it.
    append(out, emitSegment(segment, target));
    return out;
}

} // namespace

Tokens rewriteConcat(const Tokens &tokens, SqlTarget target)
{
    return concatLevel(tokens, target);
}

// ------------------------------------------------------------------ functions

namespace {

// Parentheses keep an argument whole once it leaves its argument list and stands next to operators
// or keywords.
Tokens wrap(const Tokens &inner)
{
    Tokens out{Token::symbol(QStringLiteral("("))};
    append(out, inner);
    out.push_back(Token::symbol(QStringLiteral(")")));
    return out;
}

Tokens call(const QString &name, const std::vector<Tokens> &args)
{
    Tokens out{Token::word(name), Token::symbol(QStringLiteral("("))};
    for (size_t k = 0; k < args.size(); ++k) {
        if (k)
            out.push_back(Token::symbol(QStringLiteral(",")));
        append(out, args[k]);
    }
    out.push_back(Token::symbol(QStringLiteral(")")));
    return out;
}

// Both limits are inclusive. Empty arguments are refused as well, since some rewrites place them
// where a gap would give broken SQL.
void requireArgs(const QString &name, const std::vector<Tokens> &args, size_t min, size_t max)
{
    if (args.size() < min || args.size() > max)
        fail(QStringLiteral("%1 called with %2 arguments").arg(name).arg(args.size()));
    for (const Tokens &a : args)
        if (a.empty())
            fail(QStringLiteral("%1 called with an empty argument").arg(name));
}

} // namespace

Tokens rewriteFunctions(const Tokens &tokens, SqlTarget target)
{
    const bool server = target == SqlTarget::Postgres;
    // The helper that gives a built-in Oracle's meaning: registered with SQLite as
    // ORA_NAME, created on the server as R10_ORA.NAME.
    auto oracleHelper = [server](const QString &name) {
        return (server ? QStringLiteral("R10_ORA.") : QStringLiteral("ORA_")) + name;
    };
    Tokens out;
    const int n = int(tokens.size());
    for (int i = 0; i < n; ++i) {
        const Token &t = tokens[i];
        // MINUS is renamed only here, so the passes before this one still meet both spellings, and
        // isSetOperator and boundaryWords list them both.
        if (t.isWord("MINUS")) {
            out.push_back(Token::word(QStringLiteral("EXCEPT")));
            continue;
        }
        // Only an unquoted name with '(' after it and no dot before it is a built-in. S.NVL(X) or
        // "NVL"(X) is somebody's own function and stays.
        const bool isCall = t.kind == Token::Word && i + 1 < n && tokens[i + 1].isSymbol("(") &&
                            !precededByDot(tokens, i);
        if (!isCall) {
            out.push_back(t);
            continue;
        }
        const QString name = t.upper();
        static const QSet<QString> handled = {
            QStringLiteral("DECODE"),    QStringLiteral("NVL"),     QStringLiteral("NVL2"),
            QStringLiteral("SUBSTR"),    QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"),
            QStringLiteral("TO_NUMBER"), QStringLiteral("TRIM"),    QStringLiteral("UPPER"),
            QStringLiteral("LOWER"),
        };
        // Only the name is copied, and the loop goes on into the parentheses, so built-ins nested
        // in the arguments are still found.
        if (!handled.contains(name)) {
            out.push_back(t);
            continue;
        }
        const int close = closeOf(tokens, i + 1);
        std::vector<Tokens> args = splitArguments(tokens, i + 1, close);
        // The arguments are rewritten first, because i then jumps to the closing parenthesis and
        // the loop does not visit them again.
        for (Tokens &a : args)
            a = rewriteFunctions(a, target);
        i = close;

        if (name == QLatin1String("DECODE")) {
            requireArgs(name, args, 3, 255);
            // DECODE finds null where null is searched for, which IS does and = does not.
            Tokens c{Token::word(QStringLiteral("CASE"))};
            size_t k = 1;
            // k runs over the search and result pairs. DECODE(X, 1, 'A', 2, 'B', 'C') has six
            // arguments: the pairs start at 1 and 3, then k is 5 and the leftover argument becomes
            // the ELSE. With five arguments nothing is left over, and CASE gives null when no pair
            // matches, as DECODE does.
            for (; k + 1 < args.size(); k += 2) {
                c.push_back(Token::word(QStringLiteral("WHEN")));
                // The first argument is copied into each WHEN, and any parameter in it is repeated
                // along with it.
                append(c, wrap(args[0]));
                if (server)
                    append(c,
                           {Token::word(QStringLiteral("IS")), Token::word(QStringLiteral("NOT")),
                            Token::word(QStringLiteral("DISTINCT")),
                            Token::word(QStringLiteral("FROM"))});
                else
                    c.push_back(Token::word(QStringLiteral("IS")));
                append(c, wrap(args[k]));
                c.push_back(Token::word(QStringLiteral("THEN")));
                append(c, wrap(args[k + 1]));
            }
            if (k < args.size()) {
                c.push_back(Token::word(QStringLiteral("ELSE")));
                append(c, wrap(args[k]));
            }
            c.push_back(Token::word(QStringLiteral("END")));
            append(out, c);
        } else if (name == QLatin1String("NVL")) {
            requireArgs(name, args, 2, 2);
            append(out, call(server ? QStringLiteral("COALESCE") : QStringLiteral("IFNULL"), args));
        } else if (name == QLatin1String("NVL2")) {
            requireArgs(name, args, 3, 3);
            Tokens c{Token::word(QStringLiteral("CASE")), Token::word(QStringLiteral("WHEN"))};
            append(c, wrap(args[0]));
            append(c, {Token::word(QStringLiteral("IS")), Token::word(QStringLiteral("NOT")),
                       Token::word(QStringLiteral("NULL")), Token::word(QStringLiteral("THEN"))});
            append(c, wrap(args[1]));
            c.push_back(Token::word(QStringLiteral("ELSE")));
            append(c, wrap(args[2]));
            c.push_back(Token::word(QStringLiteral("END")));
            append(out, c);
        } else if (name == QLatin1String("SUBSTR")) {
            requireArgs(name, args, 2, 3);
            // With a start and a length written as whole numbers (the reports' own cuts,
            // SUBSTR(x, 0, 40)), the server's SUBSTR gives Oracle's answer as a plain
            // expression: from character 1 when 0 is written, and null for ''. The
            // helper, a function call per row, is left for the general case.
            const auto wholeNumber = [](const Tokens &a, int &value) {
                // Accepts a single number token that converts to an int. A negative start is
                // written with a separate minus, so it fails here and takes the helper.
                bool ok = false;
                value = a.size() == 1 && a[0].kind == Token::Number ? a[0].text.toInt(&ok) : -1;
                return ok;
            };
            int start = 0;
            int length = 0;
            if (server && args.size() == 3 && wholeNumber(args[1], start) && start >= 0 &&
                wholeNumber(args[2], length) && length >= 1) {
                // SUBSTR(X, 0, 40) becomes NULLIF(SUBSTR((X), 1, 40), ''). The 0 has to be raised
                // to 1, because PostgreSQL counts position 0 as a character before the text and
                // would return one character fewer. The '' is Raw so that rewriteLiterals does not
                // turn it into NULL.
                const Tokens native = call(QStringLiteral("SUBSTR"),
                                           {wrap(args[0]),
                                            {Token::raw(QString::number(std::max(1, start)))},
                                            {Token::raw(QString::number(length))}});
                append(out, call(QStringLiteral("NULLIF"),
                                 {native, {Token::raw(QStringLiteral("''"))}}));
            } else {
                append(out, call(oracleHelper(name), args));
            }
        } else if (name == QLatin1String("TO_CHAR")) {
            requireArgs(name, args, 1, 2);
            // The server's own TO_CHAR with a format follows Oracle's elements.
            append(out, call(server && args.size() == 2 ? name : oracleHelper(name), args));
        } else if (name == QLatin1String("TO_DATE")) {
            requireArgs(name, args, 1, 2);
            append(out, call(oracleHelper(name), args));
        } else if (name == QLatin1String("TO_NUMBER")) {
            requireArgs(name, args, 1, 1);
            append(out, call(oracleHelper(name), args));
        } else if (name == QLatin1String("TRIM")) {
            // TRIM(BOTH 'X' FROM Y) contains no comma and would pass the count below as one
            // argument, so these keywords are looked for first.
            for (const Tokens &a : args)
                for (const Token &x : a)
                    if (x.isWord("FROM") || x.isWord("LEADING") || x.isWord("TRAILING") ||
                        x.isWord("BOTH"))
                        fail(QStringLiteral(
                            "TRIM with LEADING, TRAILING, BOTH or FROM is not supported"));
            requireArgs(name, args, 1, 1);
            append(out, call(oracleHelper(name), args));
        } else {
            // UPPER and LOWER: Oracle turns a number or a date into text first.
            requireArgs(name, args, 1, 1);
            append(out, call(oracleHelper(name), args));
        }
    }
    return out;
}

// ------------------------------------------------------------------ literals

namespace {

bool isComparison(const Token &t)
{
    return t.kind == Token::Symbol &&
           (t.text == u'=' || t.text == QLatin1String("<>") || t.text == QLatin1String("!=") ||
            t.text == u'<' || t.text == u'>' || t.text == QLatin1String("<=") ||
            t.text == QLatin1String(">="));
}

} // namespace

// Oracle treats the empty string as null, so '' is replaced by NULL. A day/month/year text is
// turned round only where it is compared: D >= '31/12/2020' becomes D >= '2020-12-31', while the
// same text in a select list remains what the user wrote.
Tokens rewriteLiterals(const Tokens &tokens)
{
    static const QRegularExpression dayMonthYear(QStringLiteral(R"(^(\d{2})/(\d{2})/(\d{4})$)"));
    Tokens out = tokens;
    const int n = int(out.size());
    for (int i = 0; i < n; ++i) {
        Token &t = out[i];
        if (t.kind != Token::String)
            continue;
        if (t.text.isEmpty()) {
            t = Token::word(QStringLiteral("NULL"));
            continue;
        }
        const QRegularExpressionMatch m = dayMonthYear.match(t.text);
        if (!m.hasMatch())
            continue;
        // The last case is the upper bound of a BETWEEN: the AND stands directly before it and
        // BETWEEN three tokens back, with a lower bound of one token between them.
        const bool compared =
            (i > 0 && (isComparison(tokens[i - 1]) || tokens[i - 1].isWord("BETWEEN"))) ||
            (i + 1 < n && isComparison(tokens[i + 1])) ||
            (i > 2 && tokens[i - 1].isWord("AND") && tokens[i - 3].isWord("BETWEEN"));
        // Day and month have to form a real date: '31/02/2020' fits the pattern but is not valid,
        // so it is left unchanged.
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (compared && date.isValid())
            t.text = date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return out;
}

// ------------------------------------------------------------------ derived tables

namespace {

// Words that may follow a derived table where no alias was written.
bool endsFromItem(const Token &t)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),   QStringLiteral("GROUP"),  QStringLiteral("ORDER"),
        QStringLiteral("HAVING"),  QStringLiteral("UNION"),  QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"),   QStringLiteral("EXCEPT"), QStringLiteral("JOIN"),
        QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),  QStringLiteral("INNER"),
        QStringLiteral("FULL"),    QStringLiteral("CROSS"),  QStringLiteral("ON"),
        QStringLiteral("CONNECT"), QStringLiteral("START"),  QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"),  QStringLiteral("FOR"),    QStringLiteral("LIMIT"),
        QStringLiteral("WINDOW"),
    };
    // Any symbol, such as a comma, or one of the words above shows that no alias was written;
    // another word or a quoted name is taken to be the alias.
    return t.kind == Token::Symbol || (t.kind == Token::Word && words.contains(t.upper()));
}

// Copies one parenthesis level and names the derived tables that lack an alias. serial is shared
// through the recursion, so a name is not given twice within a statement; inner tables are
// numbered first, since the recursion runs before the outer alias is added.
Tokens aliasLevel(const Tokens &tokens, int &serial)
{
    Tokens out;
    const int n = int(tokens.size());
    bool inFrom = false;
    for (int i = 0; i < n; ++i) {
        const Token &t = tokens[i];
        // Commas occur in other clauses too; inFrom makes sure that a subquery after a comma
        // counts as a derived table only within a FROM clause.
        if (t.isWord("FROM")) {
            inFrom = true;
        } else if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") ||
                   t.isWord("HAVING") || isSetOperator(t) || t.isWord("SELECT")) {
            inFrom = false;
        }
        if (!t.isSymbol("(")) {
            out.push_back(t);
            continue;
        }
        const int close = closeOf(tokens, i);
        // Looks at the tokens already written to see whether a table reference begins here. A
        // subquery after a comparison or IN is a value and takes no alias.
        const bool derived =
            inFrom && startsSubquery(tokens, i) && !out.empty() &&
            (out.back().isWord("FROM") || out.back().isSymbol(",") || out.back().isWord("JOIN"));
        out.push_back(t);
        append(out, aliasLevel(slice(tokens, i + 1, close), serial));
        out.push_back(tokens[close]);
        i = close;
        if (derived && (i + 1 >= n || endsFromItem(tokens[i + 1])))
            out.push_back(Token::word(QStringLiteral("R10_DERIVED_%1").arg(++serial)));
    }
    return out;
}

} // namespace

Tokens rewriteDerivedTableAliases(const Tokens &tokens)
{
    int serial = 0;
    return aliasLevel(tokens, serial);
}

// PostgreSQL folds unquoted names to lower case where Oracle folds them to upper case. "CODE"
// would miss a column created as CODE without quotes, so it becomes "code"; a mixed-case "Code"
// was a deliberate spelling and stays.
Tokens foldQuotedNames(const Tokens &tokens)
{
    Tokens out = tokens;
    for (Token &t : out)
        if (t.kind == Token::QuotedName && t.text == t.text.toUpper() && t.text != t.text.toLower())
            t.text = t.text.toLower();
    return out;
}

} // namespace sql

QString serverFunctionName(const QString &qualifiedUpperName)
{
    const QStringList parts = qualifiedUpperName.split(QLatin1Char('.'));
    if (parts.size() == 3)
        return parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral("__") + parts[2];
    return qualifiedUpperName;
}

// ------------------------------------------------------------------ adapter

namespace {

// Captures the role and the password. The password runs to the end of the text, line breaks and
// inner blanks included; only surrounding white space and one closing ';' are left out.
const QRegularExpression &setRolePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*SET\s+ROLE\s+(\S+)\s+IDENTIFIED\s+BY\s+(.*?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

} // namespace

bool isSetRoleWithPassword(const QString &oracleText)
{
    return setRolePattern().match(oracleText).hasMatch();
}

// Runs the passes in order and collects the extras: whether the text is sensitive, whether the
// role challenge is needed, the leading values and the parameters. Any DatabaseError on the way is
// rethrown with the statement attached.
Translation translateOracle(const QString &oracleText, const AdapterContext &context)
{
    Translation result;
    try {
        using namespace sql;
        // SQLite reads a text only up to its first NUL: the rest would be dropped unseen.
        if (oracleText.contains(QChar(0)))
            fail(QStringLiteral("NUL character in SQL text"));
        // The password of SET ROLE is taken as written up to the end of the text (it
        // need not be a valid SQL token) and travels as a string literal.
        const QRegularExpressionMatch role = setRolePattern().match(oracleText);
        if (role.hasMatch()) {
            // Set before the password is examined, so that an error raised below is reported with
            // the masked text.
            result.sensitive = true;
            QString name = role.captured(1);
            QString password = role.captured(2);
            // A quoted role loses its quotes and keeps its case, an unquoted one is upper-cased.
            // The size test keeps a lone quotation mark from counting as both the opening and the
            // closing one.
            name = name.size() > 1 && name.startsWith(u'"') && name.endsWith(u'"')
                       ? name.mid(1, name.size() - 2)
                       : name.toUpper();
            if (password.size() > 1 && password.startsWith(u'"') && password.endsWith(u'"'))
                password = password.mid(1, password.size() - 2);
            if (password.isEmpty())
                fail(QStringLiteral("SET ROLE without a password"));
            result.sql = render(setRoleCall(name, password, context, &result.leadingValues), true);
            result.roleChallenge = onServer(context);
            return result;
        }
        Tokens tokens = tokenize(oracleText);
        // A quoted role name with a blank in it does not fit the pattern above. Such a SET ROLE is
        // handled here as tokens, and rewriteStatement fills in the sensitive flag and the leading
        // values.
        tokens = rewriteStatement(tokens, context, &result.sensitive, &result.leadingValues);
        result.roleChallenge = result.sensitive && onServer(context);
        tokens = rewriteNames(tokens, context);
        // This has to come before rewriteFunctions: on the server DECODE turns into IS NOT
        // DISTINCT FROM, and rewriteBlock would take that FROM in a select list for the start of
        // the FROM clause.
        tokens = rewriteOuterJoins(tokens, context.target);
        tokens = rewriteConcat(tokens, context.target);
        tokens = rewriteFunctions(tokens, context.target);
        // Runs after the passes that write an empty text on purpose. Theirs are Raw tokens, so
        // only the '' of the source becomes NULL.
        tokens = rewriteLiterals(tokens);
        if (context.target == SqlTarget::Postgres) {
            // Checked for the server only, as SQLite has a ROWID of its own.
            for (const Token &t : tokens)
                if (t.isWord("ROWID"))
                    fail(QStringLiteral("ROWID has no counterpart on the PostgreSQL server"));
            tokens = rewriteDerivedTableAliases(tokens);
            tokens = foldQuotedNames(tokens);
        }
        // A mark can still be present where rewriteOuterJoins found no SELECT and copied the piece
        // through, as in DELETE FROM T WHERE T.A(+) = 1. Neither target knows the notation.
        for (const Token &t : tokens)
            if (t.kind == Token::OuterMark)
                fail(QStringLiteral("Outer-join mark (+) outside the WHERE clause of a comma join "
                                    "is not supported"));
        result.sql = render(tokens, true);
        // Taken from the rewritten tokens, not the source, because the passes can repeat a
        // parameter (the first argument of DECODE) or move it (a condition that went into an ON
        // clause).
        result.parameters = parameterOccurrences(tokens);
    } catch (const DatabaseError &e) {
        throw DatabaseError(e.message(),
                            result.sensitive ? QStringLiteral("SET ROLE ***") : oracleText);
    }
    return result;
}

OracleAdapter::OracleAdapter(AdapterContext context) : m_context(std::move(context)) {}

// Looks the text up before translating it. The key is the exact source text, so a difference in
// blanks or letter case makes a separate entry, and the context is not part of it. A text that
// fails to translate throws before anything is stored and is tried afresh the next time.
Translation OracleAdapter::translate(const QString &oracleText)
{
    auto it = m_cache.constFind(oracleText);
    if (it != m_cache.constEnd())
        return *it;
    Translation translation = translateOracle(oracleText, m_context);
    // A secret would stay in memory, as key and as text, as long as the connection.
    if (!translation.sensitive)
        m_cache.insert(oracleText, translation);
    return translation;
}

} // namespace db
