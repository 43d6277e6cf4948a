/*
 * Turns a selection into a loaded report model and keeps the parts that work on it together.
 * start() checks the selection, parses its lists, rewrites their keys in the list-filter table,
 * records the filter state and only then lets the reader load the openings. The reader fills the
 * same model the layout is built on, and modelo() has it finish the reading. Table writes and
 * reading must share one database session, so their order inside start() matters.
 */
#include "reports/r10run.h"

#include "data/globalroutines.h"
#include "db/connection.h"
#include "reports/filterlist.h"
#include "reports/r10error.h"
#include "reports/r10queries.h"

namespace reports {

namespace {

// Only an Int stays a number: QVariant(12) becomes the integer 12, while a QString "12" stays
// text. Other types, 64-bit integers included, go through their text form.
data::Variant toVariant(const QVariant &value)
{
    if (value.typeId() == QMetaType::Int)
        return data::Variant::fromInteger(value.toInt());
    return data::Variant::fromString(value.toString());
}

} // namespace

void writeClausulaIn(db::Connection &connection, int chave, const QVector<QVariant> &values)
{
    // Clearing comes first so that values of an earlier call cannot mix with the new ones; an
    // empty list therefore just leaves the key cleared.
    ClearClausulaIn(connection, chave);
    for (const QVariant &value : values)
        AddClausulaIn(connection, chave, toVariant(value));
}

// The logo callback keeps a reference to the connection, so the connection must outlive the run.
R10Run::R10Run(db::Connection &connection)
    : m_data(connection), m_leitor(m_data, m_modelo), m_layout(m_modelo, m_filtros)
{
    m_layout.leitor = &m_leitor;
    m_layout.logoProvider = [&connection] { return GetLogotipoEmpresa(connection); };
}

void R10Run::start(const R10Selection &selection)
{
    if (selection.idLinhaProducao == 0)
        throw R10Error(ErrorKind::NotGranted,
                       QStringLiteral("Nenhuma linha de produção disponível para o usuário. "
                                      "Verifique o cadastro das linhas e as permissões de "
                                      "empresa."));
    if (!selection.dataAbate.isValid())
        throw R10Error(ErrorKind::BadRequest, QStringLiteral("Informe a Data do Abate."));

    // All four lists are read before any is written: a line that is not a number stops
    // the start with nothing of this start in the table.
    const FilterList camara = FilterList::fromLines(selection.camaras, FilterList::Kind::Integer);
    const FilterList lote = FilterList::fromLines(selection.lotes, FilterList::Kind::Integer);
    const FilterList procedencia =
        FilterList::fromLines(selection.habilitacoes, FilterList::Kind::Text);
    const FilterList idade = FilterList::fromLines(selection.idades, FilterList::Kind::Integer);

    // The lists live in the session's own table: the model is read in the session they
    // were written in, or not at all.
    m_leitor.encerrar();
    db::Connection &connection = m_data.connection();
    const quint64 sessao = connection.readySession();
    // The pin lasts until start() returns or throws, and so spans the four writes and the first
    // reading.
    const db::SessionPin pin(connection, sessao, QStringLiteral("do relatório"));
    writeClausulaIn(connection, ChaveCamara, camara.values);
    writeClausulaIn(connection, ChaveLote, lote.values);
    writeClausulaIn(connection, ChaveProcedencia, procedencia.values);
    writeClausulaIn(connection, ChaveIdade, idade.values);

    m_filtros.filtrarCamara = camara.filtrar;
    m_filtros.listaCamaraFiltro = camara.texto;
    m_filtros.filtrarLote = lote.filtrar;
    m_filtros.listaLoteFiltro = lote.texto;
    m_filtros.filtrarProcedencia = procedencia.filtrar;
    m_filtros.listaProcedenciaFiltro = procedencia.texto;
    m_filtros.filtrarIdade = idade.filtrar;
    m_filtros.listaIdadeFiltro = idade.texto;
    m_filtros.idLinhaProducao = selection.idLinhaProducao;
    m_filtros.dataAbate = selection.dataAbate;
    m_filtros.situacao = selection.situacao;
    m_filtros.ImprimiDataEmissao = selection.imprimeDataEmissao;

    m_leitor.iniciar(m_filtros, sessao);
    // This can be known only after the reading, so when it throws, the lists and m_filtros already
    // belong to the new start.
    if (m_modelo.aberturas.empty()) {
        throw R10Error(
            ErrorKind::NoData,
            QStringLiteral("Nenhuma abertura de câmara encontrada para a linha %1 em %2 com os "
                           "filtros informados.")
                .arg(selection.descricaoLinha,
                     m_filtros.dataAbate.toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

const R10Modelo &R10Run::modelo()
{
    // This may still query the database, so an error can surface here long after start()
    // succeeded.
    m_leitor.concluir();
    return m_modelo;
}

} // namespace reports
