#include "reports/r10model.h"

#include "db/query.h"
#include "reports/r10data.h"

#include <QMap>

namespace reports {

namespace {

QStringList nomesDosCampos(db::Query &query)
{
    QStringList nomes;
    for (int i = 0; i < query.fieldCount(); ++i)
        nomes << query.field(i).fieldName();
    return nomes;
}

QVariantList linhaAtual(db::Query &query)
{
    QVariantList valores;
    valores.reserve(query.fieldCount());
    for (int i = 0; i < query.fieldCount(); ++i)
        valores << query.field(i).value();
    return valores;
}

int indiceDe(const QStringList &colunas, const QString &nome)
{
    for (int i = 0; i < colunas.size(); ++i) {
        if (colunas.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

int R10Tabela::coluna(const QString &nome) const
{
    return indiceDe(colunas, nome);
}

QVariant R10Tabela::valor(int linha, const QString &nome) const
{
    const int c = coluna(nome);
    return c < 0 ? QVariant() : linhas.at(linha).at(c);
}

int R10Modelo::meiasCarcacas() const
{
    int n = 0;
    for (const R10Abertura &abertura : aberturas)
        n += int(abertura.itens.size());
    return n;
}

double R10Modelo::totalMeiasCarcacas() const
{
    double total = 0;
    for (const auto &[status, quantidade] : totais)
        total += quantidade;
    return total;
}

QVariant R10Modelo::valorAbertura(int abertura, const QString &coluna) const
{
    const int c = indiceDe(colunasAbertura, coluna);
    return c < 0 ? QVariant() : aberturas.at(size_t(abertura)).valores.at(c);
}

R10Tabela R10Modelo::itens(int abertura) const
{
    return R10Tabela{colunasItem, aberturas.at(size_t(abertura)).itens};
}

R10Modelo lerModelo(R10Data &data, const R10Filtros &filtros)
{
    R10Modelo modelo;
    db::Query &relatorio = data.Q_Relatorio;
    db::Query &itens = data.Q_RelatorioItem;
    data.OpenRelatorio(filtros);
    modelo.colunasAbertura = nomesDosCampos(relatorio);

    QMap<QString, double> totais;
    for (relatorio.first(); !relatorio.eof(); relatorio.next()) {
        R10Abertura abertura;
        abertura.valores = linhaAtual(relatorio);
        data.OpenDetalhe(
            relatorio.fieldByName(QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA")).asFloat(),
            relatorio.fieldByName(QStringLiteral("ID_CAMARA")).asFloat(), filtros);
        for (itens.first(); !itens.eof(); itens.next())
            abertura.itens << linhaAtual(itens);
        somarTotais(data.Q_Total, totais);
        modelo.aberturas.push_back(std::move(abertura));
    }
    if (modelo.aberturas.empty()) {
        // The workbook of a day without openings still names every field of the rows.
        data.OpenDetalhe(0, 0, filtros);
        modelo.colunasItem = nomesDosCampos(itens);
        modelo.legenda.colunas = QStringList{QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
                                             QStringLiteral("QTDE")};
        return modelo;
    }
    modelo.colunasItem = nomesDosCampos(itens);
    for (auto it = totais.cbegin(); it != totais.cend(); ++it)
        modelo.totais << qMakePair(it.key(), it.value());

    data.CountAnomalias(filtros);
    data.OpenLegenda();
    db::Query &legenda = data.qLegendaAnomalias;
    modelo.legenda.colunas = nomesDosCampos(legenda);
    for (legenda.first(); !legenda.eof(); legenda.next())
        modelo.legenda.linhas << linhaAtual(legenda);
    return modelo;
}

} // namespace reports
