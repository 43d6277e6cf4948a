/*
 * Shows the pH panel in a resizable window: a period to choose, five charts, three tables and a
 * progress line. A click on B_Atualizar, or the first showing, hands the request to the reader,
 * whose signals bring back progress and then a panel, a refusal or a cancellation. A panel
 * replaces what is on screen, a refusal clears it, and a cancellation leaves the former one.
 * Living windows are kept in a shared list, through which ReleaseAllConnections ends their reads
 * and takes away the connection; a window may outlive that, but can no longer read.
 */
#include "panel/painelwindow.h"

#include "panel/leitorpainel.h"
#include "panel/painelgraficos.h"
#include "panel/paineltabelas.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <vector>

namespace {

QDateEdit *campoData(const QDate &data, QWidget *parent)
{
    auto *edit = new QDateEdit(data, parent);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

QTableWidget *grade(QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->setMinimumHeight(180);
    return t;
}

// Replaces the whole content of the grid. Cells and alignment flags are indexed by the number of
// headings, so each row and the flags must be at least that long.
void preencher(QTableWidget *t, const panel::Tabela &tabela)
{
    t->clear();
    t->setColumnCount(int(tabela.colunas.size()));
    t->setHorizontalHeaderLabels(tabela.colunas);
    t->setRowCount(int(tabela.linhas.size()));
    for (int r = 0; r < tabela.linhas.size(); ++r) {
        for (int c = 0; c < tabela.colunas.size(); ++c) {
            auto *item = new QTableWidgetItem(tabela.linhas[r][c]);
            // As a plain int: a QVariant of Qt::Alignment registers a meta type whose
            // description lives in this library, and Qt keeps pointing at it after the
            // host unloads the module, so a host that loads it again crashes here.
            const Qt::Alignment alinhamento =
                (tabela.numericas[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            item->setData(Qt::TextAlignmentRole, int(alinhamento));
            // The grid takes ownership of the item, and the next clear() deletes it.
            t->setItem(r, c, item);
        }
    }
    // Done last, since the widths are measured from the cells just placed.
    t->resizeColumnsToContents();
}

QLabel *titulo(const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    // font() gives a copy, so the bold version has to be set back on the label.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The panel windows alive, so that LibExit can cut them off from the connection.
std::vector<TF_PainelPH *> &liveWindows()
{
    static std::vector<TF_PainelPH *> windows;
    return windows;
}

} // namespace

TF_PainelPH::TF_PainelPH(db::Connection &connection, const panel::PainelPedido &pedido,
                         const panel::PainelLimites &limites, QWidget *parent)
    : forms::TCF_Global_Form7(parent), m_connection(&connection), m_pedido(pedido),
      m_limites(limites)
{
    setObjectName(QStringLiteral("F_PainelPH"));
    setWindowTitle(panel::tituloPainel());
    B_Atualizar = addToolButton(QStringLiteral("B_Atualizar"), QStringLiteral("&Atualizar"),
                                QStringLiteral("Ler o painel do período informado"));
    connect(B_Atualizar, &QToolButton::clicked, this, [this] { B_AtualizarClick(); });
    B_Cancelar = addToolButton(QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"),
                               QStringLiteral("Parar a leitura; o painel anterior continua"));
    B_Cancelar->setEnabled(false);
    connect(B_Cancelar, &QToolButton::clicked, this, [this] { B_CancelarClick(); });
    m_leitor = new panel::LeitorDoPainel(this);
    // These handlers use widgets that are created further down. That holds because the window
    // starts its first read only after it has been shown, when the constructor is long done.
    connect(m_leitor, &panel::LeitorDoPainel::progresso, this,
            [this](const QString &texto) { lblProgresso->setText(texto); });
    connect(m_leitor, &panel::LeitorDoPainel::lido, this,
            [this](std::shared_ptr<const panel::Painel> lido) {
                fimDaLeitura();
                m_painel = std::move(lido);
                mostrar();
            });
    // The old panel is cleared before the message is shown, so figures of an earlier period do not
    // stand beside the refusal of a new one.
    connect(m_leitor, &panel::LeitorDoPainel::recusado, this, [this](const QString &mensagem) {
        fimDaLeitura();
        limpar();
        recusar(mensagem);
    });
    connect(m_leitor, &panel::LeitorDoPainel::cancelado, this, [this] {
        fimDaLeitura();
        // The dates come from the panel still on screen and not from m_pedido, which already holds
        // the period of the cancelled read. Without a panel, after a refusal or before the first
        // result, only the short text is shown.
        lblProgresso->setText(
            m_painel ? QStringLiteral("Leitura cancelada; o painel mostrado "
                                      "é o de %1 a %2.")
                           .arg(m_painel->pedido.inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                m_painel->pedido.fim.toString(QStringLiteral("dd/MM/yyyy")))
                     : QStringLiteral("Leitura cancelada."));
    });

    QWidget *client = clientArea();
    auto *grid = new QGridLayout(client);
    grid->setContentsMargins(12, 8, 12, 8);
    auto *lblInicio = new QLabel(QStringLiteral("&De"), client);
    edtInicio = campoData(pedido.inicio, client);
    edtInicio->setObjectName(QStringLiteral("edtInicio"));
    lblInicio->setBuddy(edtInicio);
    auto *lblFim = new QLabel(QStringLiteral("A&té"), client);
    edtFim = campoData(pedido.fim, client);
    edtFim->setObjectName(QStringLiteral("edtFim"));
    lblFim->setBuddy(edtFim);
    lblProgresso = new QLabel(client);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    barProgresso = new QProgressBar(client);
    barProgresso->setObjectName(QStringLiteral("barProgresso"));
    barProgresso->setRange(0, 0); // how long a statement takes is not known: it moves
    barProgresso->setMaximumWidth(160);
    barProgresso->setTextVisible(false);
    barProgresso->hide();
    grid->addWidget(lblInicio, 0, 0);
    grid->addWidget(edtInicio, 0, 1);
    grid->addWidget(lblFim, 0, 2);
    grid->addWidget(edtFim, 0, 3);
    grid->addWidget(barProgresso, 0, 4);
    grid->addWidget(lblProgresso, 0, 5);
    grid->setColumnStretch(5, 1);

    auto *rolagem = new QScrollArea(client);
    // Lets the content follow the width of the window; the minimum heights set on charts and grids
    // are what makes it scroll vertically.
    rolagem->setWidgetResizable(true);
    auto *conteudo = new QWidget(rolagem);
    auto *corpo = new QGridLayout(conteudo);
    const auto vista = [conteudo](int altura) {
        auto *v = new QChartView(conteudo);
        v->setRenderHint(QPainter::Antialiasing);
        v->setMinimumHeight(altura);
        return v;
    };
    chartDias = vista(280);
    chartHistograma = vista(480);
    // Fifteen producers' names need the height: the axis leaves out a label that would
    // overlap the next one.
    chartProdutores = vista(480);
    chartControle = vista(280);
    chartFunil = vista(360);
    gridDias = grade(conteudo);
    gridProdutores = grade(conteudo);
    gridCamaras = grade(conteudo);
    gridDias->setObjectName(QStringLiteral("gridDias"));
    gridProdutores->setObjectName(QStringLiteral("gridProdutores"));
    gridCamaras->setObjectName(QStringLiteral("gridCamaras"));
    corpo->addWidget(chartDias, 0, 0, 1, 2);
    corpo->addWidget(chartHistograma, 1, 0);
    corpo->addWidget(chartProdutores, 1, 1);
    corpo->addWidget(chartControle, 2, 0);
    corpo->addWidget(chartFunil, 2, 1);
    corpo->addWidget(titulo(QStringLiteral("Por dia"), conteudo), 3, 0, 1, 2);
    corpo->addWidget(gridDias, 4, 0, 1, 2);
    corpo->addWidget(titulo(QStringLiteral("Por produtor"), conteudo), 5, 0, 1, 2);
    corpo->addWidget(gridProdutores, 6, 0, 1, 2);
    corpo->addWidget(titulo(QStringLiteral("Por câmara"), conteudo), 7, 0, 1, 2);
    corpo->addWidget(gridCamaras, 8, 0, 1, 2);
    rolagem->setWidget(conteudo);
    grid->addWidget(rolagem, 1, 0, 1, 6);
    auto *rodape = new QLabel(client);
    rodape->setObjectName(QStringLiteral("lblDefinicao"));
    rodape->setWordWrap(true);
    // The definition depends only on the thresholds, so an otherwise empty panel is enough, and
    // the footer is complete before the first read.
    panel::Painel vazio;
    vazio.limites = limites;
    rodape->setText(panel::textoDefinicao(vazio));
    grid->addWidget(rodape, 2, 0, 1, 6);
    // Charts want room: unlike the module's filter windows this one can be resized.
    setMinimumSize(800, 560);
    // Lifts the upper limit on the size; this must come before resize(), which is bound by the
    // limits in force.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(1100, 820);
    // From here on ReleaseAllConnections can reach the window; the destructor takes it out again.
    liveWindows().push_back(this);
}

// The window leaves the shared list first, so ReleaseAllConnections cannot meet one that is half
// destroyed. The reader is a child object and would otherwise be deleted only by the base class,
// after this class's own members are gone.
TF_PainelPH::~TF_PainelPH()
{
    std::erase(liveWindows(), this);
    // Before the widgets go: the read's last word must find nobody.
    delete m_leitor;
}

// Cuts the open windows off from the connection without closing them. A panel already shown stays
// readable; a later B_AtualizarClick finds the null pointer and asks the user to close the window.
void TF_PainelPH::ReleaseAllConnections()
{
    for (TF_PainelPH *window : liveWindows()) {
        // A read under way uses the module's settings and its embedded server: it ends first.
        if (window->lendo()) {
            // The read is ended while the connection pointer is still set, and only then is the
            // pointer dropped. The bar and the button are put back directly here.
            window->m_leitor->encerrar();
            window->fimDaLeitura();
            window->lblProgresso->setText(QStringLiteral("Leitura cancelada."));
        }
        window->m_connection = nullptr;
    }
}

bool TF_PainelPH::lendo() const
{
    return m_leitor && m_leitor->lendo();
}

void TF_PainelPH::showEvent(QShowEvent *event)
{
    forms::TCF_Global_Form7::showEvent(event);
    // The window shows first, with its progress line, and then loads.
    if (!m_carregado) {
        // Set before the read is queued, because a window can be shown again, for instance after
        // being hidden, and must not load a second time by itself. The zero timer runs once
        // control is back in the event loop, and is dropped if the window is destroyed first.
        m_carregado = true;
        QTimer::singleShot(0, this, [this] { B_AtualizarClick(); });
    }
}

void TF_PainelPH::keyPressEvent(QKeyEvent *event)
{
    // A window to look at: Esc closes it, as the user expects of a viewer.
    if (event->key() == Qt::Key_Escape) {
        // During a read Esc only asks for its cancellation and the window stays open; with no read
        // under way it closes. Either way the key is not passed on to the base form.
        if (lendo())
            B_CancelarClick();
        else
            close();
        return;
    }
    forms::TCF_Global_Form7::keyPressEvent(event);
}

// Starts a read for the dates in the two fields; the rest of m_pedido stays as the constructor
// received it. A missing connection, a period that is refused or a read that cannot start ends in
// a red message.
void TF_PainelPH::B_AtualizarClick()
{
    if (!m_connection) {
        recusar(QStringLiteral("O módulo de relatórios foi encerrado (LibExit): a conexão com o "
                               "banco de dados não está mais disponível. Feche esta janela."));
        return;
    }
    m_pedido.inicio = edtInicio->date();
    m_pedido.fim = edtFim->date();
    try {
        panel::validarPeriodo(m_pedido.inicio, m_pedido.fim);
        // The outcome arrives later through the reader's signals. The lines after the try block
        // count on that: a result delivered inside this call would have its text overwritten and
        // the bar left moving.
        m_leitor->ler(*m_connection, m_pedido, m_limites);
    } catch (const std::exception &e) {
        // A failure here also drops the panel shown before, as a refusal signalled by the reader
        // does.
        fimDaLeitura();
        limpar();
        recusar(QString::fromUtf8(e.what()));
        return;
    }
    // Removes the red that an earlier refusal may have left.
    lblProgresso->setStyleSheet(QString());
    lblProgresso->setText(QStringLiteral("Lendo o painel de %1 a %2...")
                              .arg(m_pedido.inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                   m_pedido.fim.toString(QStringLiteral("dd/MM/yyyy"))));
    barProgresso->show();
    B_Cancelar->setEnabled(true);
}

// Only asks for the cancellation: the bar keeps moving until the reader reports the end, and the
// button is disabled so that the request is not clicked twice.
void TF_PainelPH::B_CancelarClick()
{
    m_leitor->cancelar();
    B_Cancelar->setEnabled(false);
    lblProgresso->setText(QStringLiteral("Cancelando a leitura..."));
}

// Common to the ways a read can end: a result, a refusal, a cancellation, a failed start or the
// release of the connection. It leaves the text to the caller, which knows the outcome.
void TF_PainelPH::fimDaLeitura()
{
    barProgresso->hide();
    B_Cancelar->setEnabled(false);
}

void TF_PainelPH::recusar(const QString &mensagem)
{
    // The red stays until mostrar() or the next started read resets the style sheet.
    lblProgresso->setStyleSheet(QStringLiteral("color: #b00000"));
    lblProgresso->setText(mensagem);
}

void TF_PainelPH::limpar()
{
    // With the panel gone, a later cancelled read no longer claims that an earlier period is on
    // screen.
    m_painel.reset();
    for (QChartView *v : {chartDias, chartHistograma, chartProdutores, chartControle, chartFunil}) {
        QChart *antigo = v->chart();
        // setChart() gives up the former chart without deleting it, so it is fetched before and
        // deleted after the exchange; the view is never left with a deleted chart.
        v->setChart(new QChart);
        delete antigo;
    }
    for (QTableWidget *t : {gridDias, gridProdutores, gridCamaras}) {
        // clear() empties the cells and headings but keeps the dimensions, hence the two zero
        // counts.
        t->clear();
        t->setRowCount(0);
        t->setColumnCount(0);
    }
}

// Needs m_painel to be set, as the handler of a finished read does just before calling. Charts and
// tables are built from that one panel, so they agree with each other and with the summary line.
void TF_PainelPH::mostrar()
{
    const panel::Painel &p = *m_painel;
    lblProgresso->setStyleSheet(QString());
    const auto trocar = [](QChartView *v, QChart *novo) {
        QChart *antigo = v->chart();
        v->setChart(novo);
        delete antigo;
    };
    trocar(chartDias, panel::graficoDias(p));
    trocar(chartHistograma, panel::graficoHistograma(p));
    trocar(chartProdutores, panel::graficoProdutores(p));
    trocar(chartControle, panel::graficoControleDias(p));
    trocar(chartFunil, panel::graficoFunil(p));
    preencher(gridDias, panel::tabelaDias(p));
    preencher(gridProdutores, panel::tabelaProdutores(p));
    preencher(gridCamaras, panel::tabelaCamaras(p));
    lblProgresso->setText(panel::textoResumo(p) + QStringLiteral("  —  ") + panel::textoLinhas(p));
}
