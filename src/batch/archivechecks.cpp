/*
 * Checks the lines and filter values of an archive request before any work starts, and reduces a
 * connection text to the parts that name a database. Lines are compared with the offered list in
 * memory; the other filters are looked up in the database one value at a time. Unknown values are
 * gathered so that a single error names them all, while a value of the wrong kind stops the check
 * at once.
 */
#include "batch/archivechecks.h"

#include "common/failure.h"
#include "db/query.h"
#include "reports/filterlist.h"

namespace batch {

namespace {

bool exists(db::Connection &connection, const QString &sql, const QVariant &value)
{
    db::Query query(connection);
    query.setSql(sql);
    // Every query passed in must name its one parameter :Valor, and its first row is enough to
    // answer.
    query.param(QStringLiteral("Valor")).setValue(value);
    query.open();
    return !query.eof();
}

} // namespace

void checkArchiveFilters(db::Connection &connection, const QList<double> &lines,
                         const QList<double> &offered, const reports::R10PdfRequest &filters)
{
    QStringList unknown;
    for (const double line : lines) {
        if (!offered.contains(line))
            unknown << QStringLiteral("linha %1").arg(line, 0, 'g', 15);
    }
    using Kind = reports::FilterList::Kind;
    // Each row ties a filter's label in messages to its values, their kind and the query that
    // finds one. The values are references into the request, so nothing is copied.
    const struct
    {
        const char *name;
        const QStringList &values;
        Kind kind;
        const char *sql;
    } lists[] = {
        {"habilitação", filters.habilitacoes, Kind::Text,
         "SELECT 1 FROM KORVA_PEC.DESTINO_ABATE D WHERE D.TIPO_DESTINO = 'P' AND D.SIGLA = :Valor"},
        {"lote", filters.lotes, Kind::Integer,
         "SELECT 1 FROM KORVA_PEC.LOTE_ABATE L WHERE L.SEQUENCIA = :Valor"},
        {"câmara", filters.camaras, Kind::Integer,
         "SELECT 1 FROM KORVA_MAT.CAMARA C WHERE C.TIPO_CAMARA = 'C' AND C.CODIGO_CAMARA = :Valor"},
        {"idade", filters.idades, Kind::Integer,
         "SELECT 1 FROM KORVA_PEC.IDADE I WHERE I.ID_IDADE = :Valor"},
    };
    for (const auto &list : lists) {
        QVector<QVariant> values;
        try {
            values = reports::FilterList::lineValues(list.values, list.kind);
        } catch (const common::NotAnInteger &e) {
            // Thrown at once, so unknown values gathered up to here are not reported with it.
            throw common::Failure(
                common::FailureKind::BadRequest,
                QStringLiteral("%1: %2").arg(QString::fromUtf8(list.name), e.message()));
        }
        for (const QVariant &value : values) {
            if (!exists(connection, QString::fromUtf8(list.sql), value))
                unknown << QString::fromUtf8(list.name) + QLatin1Char(' ') + value.toString();
        }
    }
    if (!unknown.isEmpty())
        throw common::Failure(
            common::FailureKind::NotGranted,
            QStringLiteral("Não existe%1 na planta, ou não está disponível ao usuário: %2. Nada "
                           "foi arquivado.")
                .arg(unknown.size() > 1 ? QStringLiteral("m") : QString(),
                     unknown.join(QStringLiteral(", "))));
}

QString databaseLabel(const QString &server)
{
    if (!server.contains(QLatin1Char('=')))
        return server;
    // Only the listed keys pass, so a key not foreseen here is dropped rather than recorded:
    // "host=db port=5432 user=ana" gives "host=db port=5432".
    QStringList kept;
    for (const QString &part : server.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr") ||
            key == QLatin1String("port") || key == QLatin1String("dbname") ||
            key == QLatin1String("service"))
            kept << part;
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace batch
