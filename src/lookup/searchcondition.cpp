/*
 * Turns a column, an operator and the user's text into a WHERE line with one bound parameter.
 * buildSearchCondition quotes the column, applies the case mode to both sides and leaves operator
 * and value to predicado. The text reaches the database only as the parameter's value, while
 * column and operator become part of the SQL, which is why one is quoted and the other checked
 * against a list.
 */
#include "lookup/searchcondition.h"

#include <QRegularExpression>
#include <stdexcept>

namespace lookup {

QStringList searchOperators()
{
    // predicado compares against these exact spellings, so a label changed here must be changed
    // there too.
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return result;
}

QString lowerAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only codes up to 32 go; a no-break space (160) stays. Text made up of blanks ends with begin
    // equal to end and gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString quoteIdentifier(const QString &name)
{
    QString escaped = name;
    // A name like A"B becomes "A""B"; without the doubling the identifier would end at the inner
    // quote.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString quoteCallerIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    return quoteIdentifier(plain.match(name).hasMatch() ? upperAscii(name) : name);
}

Comparison predicado(const QString &operador, const QString &valor)
{
    // Trimming comes before the wildcards are added, so " abc " under "Contendo" gives "%abc%".
    // Empty text gives "%%", which matches every non-null value.
    const QString text = trimBlanks(valor);
    const QString parameter = QLatin1Char(':') + QLatin1String(searchParameter);
    const QString like = QStringLiteral("LIKE ") + parameter;
    if (operador == QLatin1String("Contendo"))
        return {like, QLatin1Char('%') + text + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {like, text + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {like, QLatin1Char('%') + text};
    // The operator is written into the statement, so only the listed ones may pass.
    if (!searchOperators().contains(operador))
        throw std::invalid_argument(
            QStringLiteral("Operador de pesquisa inválido: \"%1\"").arg(operador).toStdString());
    return {operador + QLatin1Char(' ') + parameter, text};
}

// Column NOME, mode Upper, "Iniciado" and "ana" give WHERE Upper("NOME") LIKE :VALOR_PESQUISA with
// the value "ANA%". The column is quoted as written, so its case must already be the database's.
SearchCondition buildSearchCondition(const QString &column, CaseMode mode, const QString &operador,
                                     const QString &text)
{
    QString expression = quoteIdentifier(column);
    QString prepared = text;
    switch (mode) {
    case CaseMode::Upper:
        expression = QStringLiteral("Upper(%1)").arg(expression);
        prepared = upperAscii(text);
        break;
    case CaseMode::Lower:
        expression = QStringLiteral("Lower(%1)").arg(expression);
        prepared = lowerAscii(text);
        break;
    case CaseMode::Exact:
        break;
    }
    const Comparison comparison = predicado(operador, prepared);
    // Both places are filled in one call, so a "%2" inside a column name is not taken for a
    // placeholder.
    return {QStringLiteral("WHERE %1 %2").arg(expression, comparison.sql), comparison.value};
}

} // namespace lookup
