/*
 * Reads the R10 model from the database in steps and answers simple questions about what was read.
 * R10LeitorModelo::iniciar() opens a snapshot and reads the list of openings and the first
 * opening's rows, lerAte() goes on as far as a page needs, and concluir() reads the rest with the
 * counts and the legend. The steps run through ler(), which ties them to one session and remembers
 * the first failure, after which no further step runs until a new iniciar(). The snapshot stays
 * open between steps and ends on completion, failure, encerrar() or destruction.
 */
#include "reports/r10model.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "reports/r10data.h"

#include <QMap>

#include <algorithm>
#include <utility>

namespace reports {

namespace {

QStringList nomesDosCampos(db::Query &query)
{
    QStringList nomes;
    for (int i = 0; i < query.fieldCount(); ++i)
        nomes << query.field(i).fieldName();
    return nomes;
}

// Keeps the field order of nomesDosCampos(), so an index found among the names also fits the row.
QVariantList linhaAtual(db::Query &query)
{
    QVariantList valores;
    valores.reserve(query.fieldCount());
    for (int i = 0; i < query.fieldCount(); ++i)
        valores << query.field(i).value();
    return valores;
}

// Ignores case, takes the first match and gives -1 for an unknown name.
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

// An unknown column gives a null QVariant, but the row number is not checked and must be in range.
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

namespace {

const QString kLeitura = QStringLiteral("do relatório");

} // namespace

R10LeitorModelo::R10LeitorModelo(R10Data &data, R10Modelo &modelo) : m_data(data), m_modelo(modelo)
{
}

R10LeitorModelo::~R10LeitorModelo()
{
    encerrarSnapshot();
}

void R10LeitorModelo::encerrarSnapshot()
{
    // Clears the flag before ending the snapshot, so repeated calls, the destructor's included,
    // end it only once.
    if (std::exchange(m_snapshot, false))
        m_data.connection().endSnapshot();
}

// Leaves a failure text behind when the model is incomplete: openings already read still print,
// while asking for another one throws.
void R10LeitorModelo::encerrar()
{
    encerrarSnapshot();
    if (!m_concluido && m_falha.isEmpty())
        m_falha = QStringLiteral("A leitura do relatório foi encerrada antes do fim; gere-o "
                                 "novamente.");
}

// Runs one reading step inside the report's session. The first failure is kept in m_falha, and
// later calls throw it again without touching the database.
void R10LeitorModelo::ler(const std::function<void()> &passo)
{
    if (!m_falha.isEmpty())
        throw db::DatabaseError(m_falha);
    try {
        const db::SessionPin pin(m_data.connection(), m_sessao, kLeitura);
        passo();
        pin.check();
    } catch (const std::exception &erro) {
        // Reading on would be reading elsewhere or partly: a new session has no lists, a
        // snapshot that failed sees nothing. The report is over; only a new start reads.
        const auto *banco = dynamic_cast<const db::DatabaseError *>(&erro);
        const QString motivo = banco ? banco->message() : QString::fromLocal8Bit(erro.what());
        // The advice is appended only if the message does not already end with it, so it never
        // appears twice.
        m_falha =
            motivo.endsWith(QLatin1String("gere-o novamente."))
                ? motivo
                : QStringLiteral("%1\nO relatório ficou incompleto; gere-o novamente.").arg(motivo);
        encerrarSnapshot();
        throw;
    }
}

// Only the address of the filters is kept, for the later steps, so they must live as long as the
// reading goes on.
void R10LeitorModelo::iniciar(const R10Filtros &filtros, quint64 sessao)
{
    encerrarSnapshot();
    m_modelo = R10Modelo();
    m_filtros = &filtros;
    m_lidas = 0;
    m_concluido = false;
    m_sessao = sessao;
    m_falha.clear();
    m_totais.clear();

    ler([&] {
        m_snapshot = m_data.connection().beginSnapshot();
        db::Query &relatorio = m_data.Q_Relatorio;
        m_data.OpenRelatorio(filtros);
        m_modelo.colunasAbertura = nomesDosCampos(relatorio);
        for (relatorio.first(); !relatorio.eof(); relatorio.next())
            m_modelo.aberturas.push_back(R10Abertura{linhaAtual(relatorio), {}});
        relatorio.close();
        if (m_modelo.aberturas.empty()) {
            // The workbook of a day without openings still names every field of the rows.
            m_data.OpenDetalhe(0, 0, filtros);
            m_modelo.colunasItem = nomesDosCampos(m_data.Q_RelatorioItem);
            m_modelo.legenda.colunas = QStringList{
                QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("QTDE")};
            m_concluido = true;
            return;
        }
        // Already inside ler(), so the unguarded version is called. Reading the first opening also
        // fills colunasItem.
        lerAteSemVerificar(0);
    });
    if (m_concluido)
        encerrarSnapshot();
}

void R10LeitorModelo::lerAte(int abertura)
{
    // What was read, was read whole in the report's session: the pages already made
    // may be shown again after a later failure.
    if (abertura < m_lidas)
        return;
    ler([&] { lerAteSemVerificar(abertura); });
}

// Reads in order and never skips an opening: with two read and index 3 asked for, it reads 2 and
// 3. An index past the end stops at the last opening.
void R10LeitorModelo::lerAteSemVerificar(int abertura,
                                         const std::function<void(int lidas, int total)> &progresso)
{
    const int ultima = std::min(abertura, int(m_modelo.aberturas.size()) - 1);
    const int idHistorico =
        indiceDe(m_modelo.colunasAbertura, QStringLiteral("ID_HISTORICO_ABERTURA_CAMARA"));
    const int idCamara = indiceDe(m_modelo.colunasAbertura, QStringLiteral("ID_CAMARA"));
    db::Query &itens = m_data.Q_RelatorioItem;
    while (m_lidas <= ultima) {
        if (progresso)
            progresso(m_lidas, int(m_modelo.aberturas.size()));
        R10Abertura &destino = m_modelo.aberturas[size_t(m_lidas)];
        m_data.OpenDetalhe(destino.valores.at(idHistorico).toDouble(),
                           destino.valores.at(idCamara).toDouble(), *m_filtros);
        QList<QVariantList> lidos;
        for (itens.first(); !itens.eof(); itens.next())
            lidos << linhaAtual(itens);
        if (m_modelo.colunasItem.isEmpty())
            m_modelo.colunasItem = nomesDosCampos(itens);
        QMap<QString, double> totais;
        somarTotais(m_data.Q_Total, totais);
        // The opening's counts are gathered apart and added only once complete: 12 so far and 9
        // here make 21.
        for (auto it = totais.cbegin(); it != totais.cend(); ++it)
            m_totais[it.key()] += it.value();
        destino.itens = std::move(lidos);
        // Counted last, so an opening whose reading fails is not taken for read by lerAte().
        ++m_lidas;
    }
}

void R10LeitorModelo::concluir(const std::function<void(int lidas, int total)> &progresso)
{
    if (m_concluido)
        return;
    ler([&] {
        lerAteSemVerificar(int(m_modelo.aberturas.size()) - 1, progresso);
        m_modelo.totais.clear();
        for (auto it = m_totais.cbegin(); it != m_totais.cend(); ++it)
            m_modelo.totais << qMakePair(it.key(), it.value());

        m_data.CountAnomalias(*m_filtros);
        m_data.OpenLegenda();
        db::Query &legenda = m_data.qLegendaAnomalias;
        m_modelo.legenda = R10Tabela{nomesDosCampos(legenda), {}};
        for (legenda.first(); !legenda.eof(); legenda.next())
            m_modelo.legenda.linhas << linhaAtual(legenda);
    });
    // Reached only if the step did not throw; after a failure the model stays marked as
    // unfinished.
    m_concluido = true;
    encerrarSnapshot();
}

// Reads the whole model in one go, for callers that do not follow the pages.
R10Modelo lerModelo(R10Data &data, const R10Filtros &filtros)
{
    R10Modelo modelo;
    R10LeitorModelo leitor(data, modelo);
    leitor.iniciar(filtros, data.connection().readySession());
    leitor.concluir();
    return modelo;
}

} // namespace reports
