// The Oracle-dialect adapter on any text. Besides not crashing it must keep a promise:
// a text that SQLite could parse but for its Oracle constructs either translates into
// SQL that SQLite parses, or fails with the adapter's own error naming the construct,
// never with SQLite's syntax error.

#include "db/errors.h"
#include "db/oracleadapter.h"
#include "db/oraclefunctions.h"

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

sqlite3 *database()
{
    static sqlite3 *handle = [] {
        sqlite3 *h = nullptr;
        if (sqlite3_open(":memory:", &h) != SQLITE_OK)
            std::abort();
        db::oracle::registerFunctions(h);
        return h;
    }();
    return handle;
}

const db::AdapterContext &context()
{
    static const db::AdapterContext c{
        {QStringLiteral("KORVA.SET_NLS_PARAMETERS"), QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"),
         QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"), QStringLiteral("KORVA.PERMISSAO_EMPRESA"),
         QStringLiteral("KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO")},
        {}, // table forms are a server's
        [](const QString &name) {
            return name == QLatin1String("KORVA.CLAUSULA_IN") ? QStringLiteral("temp.CLAUSULA_IN")
                                                             : QString();
        }};
    return c;
}

// SQLite's parser's verdict on every statement of the text: its message when it is a
// syntax error, else empty. Unknown tables, columns and functions are no syntax errors.
QString syntaxError(const QString &sql)
{
    const QByteArray bytes = sql.toUtf8();
    const char *tail = bytes.constData();
    const char *end = tail + bytes.size();
    while (tail < end) {
        sqlite3_stmt *statement = nullptr;
        const char *next = nullptr;
        const int rc = sqlite3_prepare_v2(database(), tail, int(end - tail), &statement, &next);
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(database()));
            if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input"))
                || message.contains(QLatin1String("unrecognized token")))
                return message;
            return {};
        }
        if (!next || next <= tail)
            break;
        tail = next;
    }
    return {};
}

// Whether SQLite parses the text once its Oracle-only marks are dropped. SYSDATE and
// USER are reserved words in Oracle, values and never names: a number stands in for
// them, which cannot be a name in SQLite either (so "SELECT A SYSDATE" is refused by
// both).
bool plainSqlParses(const QString &text)
{
    db::sql::Tokens tokens;
    try {
        tokens = db::sql::tokenize(text);
    } catch (const db::DatabaseError &) {
        return false;
    }
    std::erase_if(tokens, [](const db::sql::Token &t) { return t.kind == db::sql::Token::OuterMark; });
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool dotted = (i > 0 && tokens[i - 1].isSymbol("."))
                            || (i + 1 < tokens.size() && tokens[i + 1].isSymbol("."));
        if (!dotted && (tokens[i].isWord("SYSDATE") || tokens[i].isWord("USER")))
            tokens[i] = db::sql::Token::raw(QStringLiteral("0"));
    }
    return syntaxError(db::sql::render(tokens, true)).isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    db::Translation translation;
    try {
        translation = db::translateOracle(text, context());
    } catch (const db::DatabaseError &) {
        return 0;
    }
    const QString error = syntaxError(translation.sql);
    if (error.isEmpty() || !plainSqlParses(text))
        return 0;
    std::fprintf(stderr, "SQLite cannot parse the translation (%s):\n%s\n", qPrintable(error),
                 qPrintable(translation.sql));
    std::abort();
}
