#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "panel/controle.h"
#include <functional>
#include <limits>

namespace data {
struct ModuleSettings;
}

namespace db {
class Connection;
}

/// The pH panel: where high pH comes from over a period, by day, producer and chamber.
///
/// A half carcass read is an item of a chamber opening (one pH reading of one side) of
/// the chosen lines on a date of the period, in an active chamber of type 'C', whose
/// carcass passes the situation and the habilitation, chamber and age lists, the
/// habilitation judged by the item's own side: what report R10 counts in its anomaly
/// tally. The shares are taken over the readings that carry a pH value.
namespace panel {

/// The two pH thresholds drawn on every chart and the fewest readings a producer needs
/// to enter the producers' chart.
struct PainelLimites
{
    double limite1 = 5.8;
    double limite2 = 6.0;
    int minimoLeituras = 30;

    /// From the module settings ([painel] limite1, limite2, minimo_leituras); a key not
    /// set keeps its default. Throws std::invalid_argument naming the key and the file
    /// for a value that is not a pH between 0 and 14, thresholds out of order, or a count
    /// that is not a positive whole number.
    static PainelLimites fromSettings(const data::ModuleSettings &settings);
};

/// What a panel is asked for. The window and the command line both produce it.
struct PainelPedido
{
    QDate inicio;
    QDate fim;
    QVector<double> linhas; ///< production lines; none: every line the user may use
    int situacao = 2;       ///< 0 "Conforme", 1 "Não Conforme", 2 "Todas"
    // One value per entry, as typed into the R10 window's memos; empty: no restriction.
    QStringList habilitacoes;
    QStringList camaras;
    QStringList idades;
};

/// The numbers of one group of readings.
struct Medidas
{
    qint64 lidas = 0;          ///< half carcasses read
    qint64 comPh = 0;          ///< of them, with a pH value
    qint64 acima1 = 0;         ///< with pH >= limite1
    qint64 acima2 = 0;         ///< with pH >= limite2
    qint64 somaCentesimos = 0; ///< the pH values with one, in hundredths, added up
    /// Twice the median in hundredths: the middle reading twice, or the two middle ones
    /// added, so that a median between two readings stays exact.
    qint64 medianaDobrada = 0;
    double media = std::numeric_limits<double>::quiet_NaN();   ///< exact; NaN: no pH
    double mediana = std::numeric_limits<double>::quiet_NaN(); ///< exact; NaN: no pH

    /// Shares of the readings with a pH value, 0..1; NaN when none has one.
    double parte1() const;
    double parte2() const;

    // What every output prints and the workbook stores, rounded once (ABNT NBR 5891):
    // mean and median in whole hundredths of pH, shares in tenths of a per cent
    // (thousandths); -1 when no reading has a pH value.
    qint64 mediaCentesimos() const;
    qint64 medianaCentesimos() const;
    qint64 parte1Milesimos() const;
    qint64 parte2Milesimos() const;

    /// Whether the share at or above limite1 is higher than `outra`'s, compared exactly;
    /// a group without pH values has the lowest share.
    bool parte1MaiorQue(const Medidas &outra) const;
};

struct PainelDia
{
    QDate data;
    Medidas medidas;
};

struct PainelProdutor
{
    /// Who the producer is: the producer's and the property's ids as read ("|" between;
    /// empty parts for a lot without them). Two producers of one name stay two.
    QString identidade;
    QString nome;        ///< the producer of the lot's purchase order, or a stand-in text
    QString propriedade; ///< the rural property, or empty
    QString municipio;   ///< "Município/UF", or empty
    Medidas medidas;
    /// Against the funnel's limits around the period's share; only for producers with
    /// at least minimoLeituras readings with pH.
    Sinal sinal = Sinal::Nenhum;
};

struct PainelCamara
{
    qint64 id = 0; ///< the chamber's id: two chambers of one code are two rows
    qint64 codigo = 0;
    QString descricao;
    Medidas medidas;
};

/// One bar of the histogram: readings with inicio <= pH < inicio + 0.05.
struct PainelFaixa
{
    double inicio = 0;
    qint64 quantidade = 0;
};

/// The panel of one request, read once; every output (window, PDF, workbook) reads it.
struct Painel
{
    PainelPedido pedido;
    PainelLimites limites;
    QStringList linhas; ///< the descriptions of the lines read, in the order offered
    QString usuario;    ///< the database user of the session
    QDate emissao;      ///< the server's date when read
    Medidas total;
    QVector<PainelDia> dias; ///< by date
    /// By signal (above 99.8%, above 95%, none), then share >= limite1, then readings.
    QVector<PainelProdutor> produtores;
    QVector<PainelCamara> camaras;   ///< by chamber code, then id
    QVector<PainelFaixa> histograma; ///< contiguous bars from the lowest pH read

    /// The period's share at or above limite1, exact: the centre of the control limits.
    double centro() const;
    /// The producers the funnel plot shows: every one with at least minimoLeituras
    /// readings with pH.
    QVector<PainelProdutor> produtoresDoFunil() const;

    /// The producers' chart: at most `maximo` producers with at least minimoLeituras
    /// readings with pH, in the table's order.
    QVector<PainelProdutor> produtoresDoGrafico(int maximo = 15) const;
};

/// Step of the histogram, in hundredths of pH.
inline constexpr int kFaixaCentesimos = 5;
/// The longest period a panel covers, in days (both ends counted).
inline constexpr int kMaximoDias = 366;

/// Checks the period alone (before anything is read): both dates given, in order, at
/// most kMaximoDias days. Throws std::invalid_argument with the message for the user.
void validarPeriodo(const QDate &inicio, const QDate &fim);

/// Reads the panel on the connection's session: the lines must be among those the user
/// may use (as report R10 offers them), the lists are written into the list-filter table
/// as R10 writes them, then one statement counts every table. `progresso` (may be empty)
/// is told what is being read. Throws reports::R10Error (BadRequest for a wrong value, NoData
/// when nothing was read) with the message for the user; database errors propagate.
Painel lerPainel(db::Connection &connection, const PainelPedido &pedido,
                 const PainelLimites &limites,
                 const std::function<void(const QString &)> &progresso = {});

/// Builds the numbers of one group from the rows of a statement grouped by pH value:
/// each row a pH value (null for readings without one) and its readings. The pH is
/// kept in hundredths, so that a reading of exactly a threshold counts as reaching it
/// whatever binary fraction the backend hands back.
class Acumulador
{
public:
    void adicionar(const QVariant &valorPh, qint64 quantidade);
    Medidas medidas(const PainelLimites &limites) const;

private:
    QVector<QPair<int, qint64>> m_valores; ///< pH in hundredths, readings
    qint64 m_semPh = 0;
};

} // namespace panel
