/*
 * Splits the host's connection text into lines once, looks names up by scanning them, and copies
 * the login entries into the database parameters.
 */
#include "module/connectionparams.h"

#include "common/failure.h"
#include "db/parameterlist.h"

#include <QRegularExpression>

namespace module {

ConnectionParameterText::ConnectionParameterText(const QString &text)
{
    // CR LF must be tried first, or each such break would count as two and leave an empty line
    // between entries.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    m_lines = text.split(lineBreak);
}

ConnectionParameterText ConnectionParameterText::fromHost(const char *text)
{
    if (!text)
        throw common::Failure(
            common::FailureKind::BadRequest,
            QStringLiteral("DBSyncXE: o texto de parâmetros de conexão é um ponteiro nulo"));
    return ConnectionParameterText(QString::fromLocal8Bit(text));
}

QString ConnectionParameterText::value(const QString &name) const
{
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // "PASSWORD=a=b" yields "a=b"; blanks before the "=" belong to the name and prevent a
        // match.
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void ConnectionParameterText::applyTo(db::ParameterList &params) const
{
    params.setValue(QStringLiteral("Database"), value(QStringLiteral("SERVER NAME")));
    params.setValue(QStringLiteral("User_Name"), value(QStringLiteral("USER NAME")));
    params.setValue(QStringLiteral("Password"), value(QStringLiteral("PASSWORD")));
    // Removing the entry keeps a company from an earlier connect from surviving; the three entries
    // above are overwritten even when empty.
    const QString company = value(QStringLiteral("DEFAULT COMPANY"));
    if (company.isEmpty())
        params.remove(QStringLiteral("DEFAULT COMPANY"));
    else
        params.setValue(QStringLiteral("DEFAULT COMPANY"), company);
}

} // namespace module
