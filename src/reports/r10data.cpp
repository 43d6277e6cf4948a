#include "reports/r10data.h"

#include "data/globalroutines.h"
#include "db/connection.h"
#include "reports/commatext.h"
#include "reports/r10queries.h"

#include <QMap>
#include <algorithm>
#include <iterator>

namespace reports {

namespace {

void setFilterParams(db::Query &query, const R10Filtros &f, bool withLine)
{
    if (withLine) {
        query.param(QStringLiteral("ID_LINHA_PRODUCAO")).setFloat(f.idLinhaProducao);
        // Bound as text that the query turns into a DATE: a date-time value would make
        // the server compare time stamps in the session's time zone.
        query.param(QStringLiteral("DATA_ABATE")).setString(sql::dateLiteral(f.dataAbate));
        query.param(QStringLiteral("FILTRARCAMARA")).setInteger(f.filtrarCamara);
    }
    query.param(QStringLiteral("SITUACAO")).setInteger(f.situacao);
    query.param(QStringLiteral("FILTRARPROCEDENCIA")).setInteger(f.filtrarProcedencia);
    query.param(QStringLiteral("FILTRARLOTE")).setInteger(f.filtrarLote);
    query.param(QStringLiteral("FILTRARIDADE")).setInteger(f.filtrarIdade);
}

} // namespace

R10Data::R10Data(db::Connection &connection)
    : Q_LinhaProducao(connection), Q_Relatorio(connection), Q_RelatorioItem(connection),
      Q_Total(connection), Q_Anomalias(connection), qLegendaAnomalias(connection),
      m_connection(connection)
{
    Q_LinhaProducao.setSql(comChaves(sql::LinhaProducao));
    Q_Relatorio.setSql(comChaves(sql::Relatorio));
    Q_RelatorioItem.setSql(comChaves(sql::RelatorioItem));
    Q_Total.setSql(comChaves(sql::Total));
    Q_Anomalias.setSql(comChaves(sql::Anomalias));
    qLegendaAnomalias.setSql(sql::legendaAnomalias());
    // Run once per chamber opening: planned once per session on a server. The header
    // query runs once per report and keeps the plan made with its values.
    Q_RelatorioItem.setPlannedOnce(true);
    Q_Total.setPlannedOnce(true);
}

void R10Data::OpenLinhaProducao()
{
    Q_LinhaProducao.close();
    Q_LinhaProducao.open();
}

bool R10Data::LerImprimiDataEmissao(double codigoEmpresa)
{
    db::Query query(m_connection);
    query.setSql(QString::fromUtf8(sql::ParametroDataEmissao));
    query.param(QStringLiteral("codigo_empresa")).setFloat(codigoEmpresa);
    query.open();
    if (query.eof())
        return false;
    const db::Field &field = query.fieldByName(QStringLiteral("DATA_EMISSAO_RELATORIO"));
    return !field.isNull() && field.asFloat() == 1.0;
}

void R10Data::OpenRelatorio(const R10Filtros &filtros)
{
    Q_Relatorio.close();
    setFilterParams(Q_Relatorio, filtros, true);
    Q_Relatorio.open();
}

void R10Data::OpenDetalhe(double idHistoricoAberturaCamara, double idCamara,
                          const R10Filtros &filtros)
{
    for (db::Query *query : {&Q_RelatorioItem, &Q_Total}) {
        query->close();
        query->param(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA"))
            .setFloat(idHistoricoAberturaCamara);
        query->param(QStringLiteral("ID_CAMARA")).setFloat(idCamara);
        setFilterParams(*query, filtros, false);
        query->open();
    }
}

void R10Data::CountAnomalias(const R10Filtros &filtros)
{
    ClearClausulaIn(m_connection, ChaveContagemAnomalias);
    Q_Anomalias.close();
    setFilterParams(Q_Anomalias, filtros, true);
    Q_Anomalias.open();
    // Counted here and written as one row per code: the legend adds the rows of a code
    // up, and one statement per reading was one round trip per reading to a server.
    QMap<QString, double> contagem;
    for (Q_Anomalias.first(); !Q_Anomalias.eof(); Q_Anomalias.next()) {
        const db::Field &field = Q_Anomalias.fieldByName(QStringLiteral("ANOMALIAS"));
        if (!field.isNull()) {
            for (const QString &item : splitCommaText(field.asString()))
                contagem[item] += 1;
        }
    }
    // A failed insert stops the tally: skipping it would print a legend that counts
    // part of the anomalies as if complete.
    constexpr int kLinhasPorComando = 200;
    for (auto it = contagem.cbegin(); it != contagem.cend();) {
        const int linhas =
            int(std::min<qsizetype>(kLinhasPorComando, std::distance(it, contagem.cend())));
        db::Query insert(m_connection);
        insert.setSql(sql::insertContagens(linhas));
        for (int i = 1; i <= linhas; ++i, ++it) {
            insert.param(QStringLiteral("HABILITACAO%1").arg(i)).setString(it.key());
            insert.param(QStringLiteral("QTDE%1").arg(i)).setFloat(it.value());
        }
        insert.execute();
    }
}

void R10Data::AddContagem(int chave, const QString &texto, double qtde)
{
    db::Query query(m_connection);
    query.setSql(QString::fromUtf8(sql::InsertContagem));
    query.param(QStringLiteral("CHAVE")).setInteger(chave);
    query.param(QStringLiteral("HABILITACAO")).setString(texto);
    query.param(QStringLiteral("QTDE")).setFloat(qtde);
    query.execute();
}

void R10Data::OpenLegenda()
{
    qLegendaAnomalias.close();
    qLegendaAnomalias.open();
}

void somarTotais(db::Query &total, QMap<QString, double> &totais)
{
    for (total.first(); !total.eof(); total.next()) {
        totais[total.fieldByName(QStringLiteral("STATUS")).asString()] +=
            total.fieldByName(QStringLiteral("QUANTIDADE")).asFloat();
    }
    total.first();
}

} // namespace reports
