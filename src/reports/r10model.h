#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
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

/// Reads a report's model as its pages need it, on the connection of `data`: start()
/// reads the chamber openings and the half carcasses of the first; lerAte() those of
/// the openings up to one; concluir() the rest, the counts of every opening, the
/// anomaly tally and the legend. The first page of a large day so waits for one
/// opening, not for the day. The filter lists must already be in the list-filter
/// table of the session given to iniciar() and stay there until the model is concluded.
///
/// Every read runs in that session or not at all: the lists and the snapshot are the
/// session's, and a new session (the server restarted, the connection cut, the plant
/// file replaced) has neither. Where the server keeps snapshots, the whole model is
/// read in one, from the first statement to concluir() or encerrar(). Database errors
/// propagate; after one the model stays incomplete for good: every later call throws
/// a DatabaseError telling to generate the report again.
class R10LeitorModelo
{
public:
    R10LeitorModelo(R10Data &data, R10Modelo &modelo);
    ~R10LeitorModelo();
    R10LeitorModelo(const R10LeitorModelo &) = delete;
    R10LeitorModelo &operator=(const R10LeitorModelo &) = delete;

    /// `sessao` is the session (db::Connection::session()) the lists were written in.
    void iniciar(const R10Filtros &filtros, quint64 sessao);
    /// Reads the half carcasses of every opening up to `abertura` (0-based).
    void lerAte(int abertura);
    /// `progresso`, when given, is told before each opening is read (openings read so
    /// far, openings in all); what it throws stops the reading there, with every opening
    /// read until then kept and the model not failed, so that a later call goes on.
    void concluir(const std::function<void(int lidas, int total)> &progresso = {});
    /// No more is read: the snapshot ends; a model not read to its end stays incomplete
    /// (the reads it still needs fail).
    void encerrar();
    bool concluido() const { return m_concluido; }
    /// A read failed: the model is incomplete for good.
    bool falhou() const { return !m_falha.isEmpty(); }

private:
    /// Runs one step of the reading in the report's session; a failure ends the reading.
    void ler(const std::function<void()> &passo);
    void lerAteSemVerificar(int abertura,
                            const std::function<void(int lidas, int total)> &progresso = {});
    void encerrarSnapshot();

    R10Data &m_data;
    R10Modelo &m_modelo;
    const R10Filtros *m_filtros = nullptr;
    int m_lidas = 0; ///< openings whose half carcasses are in the model
    bool m_concluido = true;
    quint64 m_sessao = 0;    ///< the session the reading started in
    bool m_snapshot = false; ///< this reading began the connection's snapshot
    QString m_falha;         ///< why the reading stopped for good; empty while it goes on
    QMap<QString, double> m_totais;
};

/// Reads the whole model of the report the filters ask for.
R10Modelo lerModelo(R10Data &data, const R10Filtros &filtros);

} // namespace reports
