#pragma once

#include "panel/painel.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

/// The panel as the outputs show it: the same texts, tables and definition on the
/// screen, on paper and in the workbook.
namespace panel {

/// One table of the panel, its cells as text in the Brazilian format ("5,84", "58,3%").
struct Tabela
{
    QString titulo;
    QStringList colunas;
    QVector<bool> numericas; ///< per column: right-aligned
    QVector<QStringList> linhas;
};

/// The Brazilian format every output writes its numbers in ("5,84", "65.916").
const QLocale &brasil();
/// "Painel de pH em Meias Carcaças".
QString tituloPainel();
/// "06/05/2024 a 08/05/2024".
QString textoPeriodo(const Painel &painel);
/// The lines and the filters in force, as the header prints them.
QString textoLinhas(const Painel &painel);
QString textoFiltros(const Painel &painel);
/// What a half carcass read is and what the shares count; written once, shown in the
/// footer of every output.
QString textoDefinicao(const Painel &painel);
/// "5,8"; "5,85" for a threshold in hundredths.
QString formatarLimite(double limite);
/// "pH ≥ 5,8".
QString textoLimite(double limite);
/// The totals of the period in one line.
QString textoResumo(const Painel &painel);

QString formatarPh(double ph);       ///< "5,84"; "—" for NaN
QString formatarParte(double parte); ///< "58,3%"; "—" for NaN

// A group's numbers as every output prints them (rounded once, ABNT NBR 5891: see
// Medidas) and as the workbook stores them, so a spreadsheet shows the same digits; NaN
// when no reading has a pH value.
double mediaImpressa(const Medidas &m);
double medianaImpressa(const Medidas &m);
double parte1Impressa(const Medidas &m);
double parte2Impressa(const Medidas &m);

/// The producers' labels on a chart, one per producer and never two alike: "Nome (n)",
/// the name cut to 23 characters; where two would read the same, the property and then
/// the município are added, and a number as the last resort.
QStringList rotulosProdutores(const QVector<PainelProdutor> &produtores);
/// "acima de 99,8%", "acima de 95%" or "—".
QString textoSinal(Sinal sinal);
/// How the control limits are drawn, as the footer says it.
QString textoLimitesDeControle();

Tabela tabelaDias(const Painel &painel);
Tabela tabelaProdutores(const Painel &painel);
Tabela tabelaCamaras(const Painel &painel);

} // namespace panel
