#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace reports {

class R10Data;
struct R10Filtros;

/// Rows read once: column names and one value per column in each row.
struct R10Tabela
{
    QStringList colunas;
    QList<QVariantList> linhas;

    /// Index of a column, without regard to case; -1 when there is none.
    int coluna(const QString &nome) const;
    /// The value of a column in a row; null when the column does not exist.
    QVariant valor(int linha, const QString &nome) const;
};

/// One chamber opening with the half carcasses listed under it.
struct R10Abertura
{
    QVariantList valores;      ///< the opening's row, in R10Modelo::colunasAbertura order
    QList<QVariantList> itens; ///< its half carcasses, in R10Modelo::colunasItem order
};

/// Everything one report R10 shows, read from the database once: the openings with
/// their half carcasses, the counts by status and the legend. Every output (the pages,
/// the workbook, the archive's index) reads this object, so they cannot disagree.
struct R10Modelo
{
    QStringList colunasAbertura;
    QStringList colunasItem;
    std::vector<R10Abertura> aberturas;
    /// Half-carcass counts per status text over every opening, by status text.
    QList<QPair<QString, double>> totais;
    /// Disqualification reasons of the tally: CODIGO, DESCRICAO, QTDE.
    R10Tabela legenda;

    /// Half-carcass rows listed under the openings.
    int meiasCarcacas() const;
    /// The sum the "Total de Meias Carcaças" box prints.
    double totalMeiasCarcacas() const;
    /// A value of an opening's row; null when the column does not exist.
    QVariant valorAbertura(int abertura, const QString &coluna) const;
    /// The opening as a table of its half carcasses.
    R10Tabela itens(int abertura) const;
};

/// Reads the model of the report the filters ask for on the connection of `data`:
/// opens the chamber openings, the half carcasses and counts of each, rebuilds the
/// anomaly tally and reads the legend. The filter lists must already be in the
/// list-filter table. Database errors propagate.
R10Modelo lerModelo(R10Data &data, const R10Filtros &filtros);

} // namespace reports
