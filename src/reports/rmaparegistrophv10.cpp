/*
 * Runs the window in which the user chooses what report R10 covers and sends it to the preview or
 * to a workbook. The controls are gathered into a selection, the run turns it into a model, and
 * the filter state of that start is copied back into the window. The pickers write a memo's
 * present values to the list-filter table, open the lookup dialog and append what was chosen. The
 * run can be released while windows are still open, so handlers reach it through run(), which
 * refuses with a message, or test m_run first.
 */
#include "reports/rmaparegistrophv10.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "forms/handlerguard.h"
#include "forms/messages.h"
#include "forms/preview7.h"
#include "lookup/pesquisaglobal7report.h"
#include "reports/filterlist.h"
#include "reports/nullabledateedit.h"
#include "reports/r10error.h"
#include "reports/r10queries.h"
#include "reports/r10workbook.h"

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <stdexcept>
#include <vector>

// The destructor resets this when it points at the window being destroyed, so it does not dangle.
TF_RMapaRegistroPHV10 *F_RMapaRegistroPHV10 = nullptr;

using reports::FilterList;

namespace reports {

void LinhaLookupCombo::hidePopup()
{
    // Qt also calls this when the combo is merely hidden; only a list that was open closes.
    const bool wasOpen = view() && view()->isVisible();
    // This hides the view, so wasOpen has to be taken beforehand.
    QComboBox::hidePopup();
    // A choice made in the list is applied only after the list has closed: the close-up
    // is told from the event loop, once the combo stands on the line chosen.
    if (wasOpen)
        QMetaObject::invokeMethod(this, &LinhaLookupCombo::closeUp, Qt::QueuedConnection);
}

} // namespace reports

namespace {

const QString kTodas = QStringLiteral("<Todas>");

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: navy;"));
    return label;
}

QPlainTextEdit *listMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one visible line is one value of the list.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the memo instead of typing a tab character into a value.
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(72);
    return memo;
}

QToolButton *pickerButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Pesquisar (F3)"));
    button->setAutoRaise(true);
    // A click leaves the focus where it was, so pressing the button does not by itself raise the
    // memo's focus-out.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    // Blank lines are kept: "10", an empty line and "12" give three entries, and an empty memo
    // gives one empty entry. The list parsing is what ignores them.
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// The report windows alive, so that LibExit can cut them off from the connection.
std::vector<TF_RMapaRegistroPHV10 *> &liveWindows()
{
    // Holds plain pointers without ownership; the constructor adds the window and the destructor
    // takes it out.
    static std::vector<TF_RMapaRegistroPHV10 *> windows;
    return windows;
}

} // namespace

// Builds the controls first, then the run, and connects the data-dependent signals last, so none
// of those handlers can fire while the run does not exist yet.
TF_RMapaRegistroPHV10::TF_RMapaRegistroPHV10(QWidget *parent) : forms::TCF_Print_Form7(parent)
{
    setObjectName(QStringLiteral("F_RMapaRegistroPHV10"));
    setWindowTitle(QStringLiteral("R10 - Registro de pH em Meias Carcaças"));
    B_Planilha =
        addToolButton(QStringLiteral("B_Planilha"), QStringLiteral("Pla&nilha"),
                      QStringLiteral("Gravar as linhas do relatório em uma planilha (XLSX)"));
    connect(B_Planilha, &QToolButton::clicked, this,
            [this] { forms::runHandler(this, [this] { B_PlanilhaClick(); }); });
    // The button exists only if the opener was set before the window was created; setting it later
    // does not add the button to this window.
    if (AbrirPainel) {
        B_Painel = addToolButton(QStringLiteral("B_Painel"), QStringLiteral("&Painel"),
                                 QStringLiteral("Painel de pH dos últimos 30 dias: por dia, "
                                                "produtor e câmara, com gráficos"));
        connect(B_Painel, &QToolButton::clicked, this,
                [this] { forms::runHandler(this, [this] { B_PainelClick(); }); });
    }

    QWidget *client = clientArea();
    auto *grid = new QGridLayout(client);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto *Label1 = captionLabel(QStringLiteral("Linha Produção"), client);
    DBLookupComboBoxLinha = new reports::LinhaLookupCombo(client);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DBLookupComboBoxLinha, 0, 1, 1, 3);

    auto *Label2 = captionLabel(QStringLiteral("Data do Abate"), client);
    cxDateEditDataAbate = new reports::NullableDateEdit(client);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setFixedWidth(100);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cxDateEditDataAbate, 1, 1, Qt::AlignLeft);

    // One row of the table that builds the four lists. It holds the addresses of the member
    // pointers, because the loop below creates the widgets and stores them through these.
    struct Lista
    {
        const char *legenda;
        QPlainTextEdit **memo;
        const char *nomeMemo;
        QToolButton **botao;
        const char *nomeBotao;
        QLabel **rotulo;
    };
    const Lista listas[] = {
        {"Habilitação", &edtDestinos, "edtDestinos", &b_pesquisaDestino, "b_pesquisaDestino",
         &lblDestinos},
        {"Lote", &edtLote, "edtLote", &btnLote, "btnLote", &txtLote},
        {"Câmara", &edtCamara, "edtCamara", &btnCamara, "btnCamara", &txtCamara},
        {"Idade", &edtIdade, "edtIdade", &btnIdade, "btnIdade", &txtIdade},
    };
    // Rows 0 and 1 hold line and date, so the lists take rows 2 to 5. The loop leaves row at 6 for
    // the situation group, and row 7 takes the spare height.
    int row = 2;
    for (const Lista &lista : listas) {
        grid->addWidget(captionLabel(QString::fromUtf8(lista.legenda), client), row, 0,
                        Qt::AlignTop);
        *lista.memo = listMemo(client);
        (*lista.memo)->setObjectName(QString::fromUtf8(lista.nomeMemo));
        (*lista.memo)->installEventFilter(this);
        // The event filter installed on each memo is what brings its focus changes and keys to
        // eventFilter().
        grid->addWidget(*lista.memo, row, 1);
        *lista.botao = pickerButton(QString::fromUtf8(lista.nomeBotao), client);
        grid->addWidget(*lista.botao, row, 2, Qt::AlignTop);
        *lista.rotulo = captionLabel(kTodas, client);
        (*lista.rotulo)->setMinimumWidth(70);
        grid->addWidget(*lista.rotulo, row, 3, Qt::AlignTop);
        ++row;
    }

    rgSituacao = new QGroupBox(QStringLiteral("Situação"), client);
    rgSituacao->setObjectName(QStringLiteral("rgSituacao"));
    auto *situacoes = new QHBoxLayout(rgSituacao);
    const char *itens[] = {"Conforme", "Não Conforme", "Todas"};
    for (int i = 0; i < 3; ++i) {
        rgSituacaoItems[i] = new QRadioButton(QString::fromUtf8(itens[i]), rgSituacao);
        situacoes->addWidget(rgSituacaoItems[i]);
    }
    // Index 2 is "Todas", the same default the selection has.
    rgSituacaoItems[2]->setChecked(true);
    grid->addWidget(rgSituacao, row, 0, 1, 4);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(1, 1);

    setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    setTabOrder(cxDateEditDataAbate, edtDestinos);
    setTabOrder(edtDestinos, edtLote);
    setTabOrder(edtLote, edtCamara);
    setTabOrder(edtCamara, edtIdade);
    setTabOrder(edtIdade, rgSituacaoItems[0]);

    // The client area is 560 by 502 pixels below the toolbar strip.
    setFixedSize(560, 502 + Panel_ToolBar->height());

    // Tested before the run is made, since the run needs the connection behind this pointer.
    if (!Global_Library)
        throw reports::R10Error(
            reports::ErrorKind::NotReady,
            QStringLiteral("O módulo r10report não está pronto (sem conexão com o "
                           "banco de dados)."));
    m_run = std::make_unique<reports::R10Run>(*Global_Library->DBXConnection);
    // Registered only once the run exists: a constructor that throws runs no destructor, so an
    // earlier entry would stay behind and point to a dead window.
    liveWindows().push_back(this);

    connect(DBLookupComboBoxLinha, &reports::LinhaLookupCombo::closeUp, this,
            [this] { forms::runHandler(this, [this] { DBLookupComboBoxLinhaCloseUp(); }); });
    connect(DBLookupComboBoxLinha, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The lines' data set follows the chosen line, as a data-aware lookup keeps it.
        if (!m_run)
            return;
        db::Query &linhas = m_run->data().Q_LinhaProducao;
        // Index and record number agree because FormShow() adds the lines in the order of the data
        // set. The checks cover an empty combo and a data set that is closed or shorter.
        if (index >= 0 && linhas.isOpen() && index < linhas.recordCount())
            linhas.moveTo(index);
        // The arrow keys and the wheel change the line without opening the list, so the
        // list's closing is not the only moment the line's company can change.
        forms::runHandler(this, [this] { LerImprimiDataEmissao(); });
    });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [this] { forms::runHandler(this, [this] { b_pesquisaDestinoClick(); }); });
    connect(btnLote, &QToolButton::clicked, this,
            [this] { forms::runHandler(this, [this] { btnLoteClick(); }); });
    connect(btnCamara, &QToolButton::clicked, this,
            [this] { forms::runHandler(this, [this] { btnCamaraClick(); }); });
    connect(btnIdade, &QToolButton::clicked, this,
            [this] { forms::runHandler(this, [this] { btnIdadeClick(); }); });
}

TF_RMapaRegistroPHV10::~TF_RMapaRegistroPHV10()
{
    // The controls outlive the data sets by a moment; nothing may reach them then.
    DBLookupComboBoxLinha->disconnect(this);
    // Without this, focus events raised while the child widgets are torn down would still be sent
    // to this window's eventFilter().
    for (QPlainTextEdit *memo : {edtDestinos, edtLote, edtCamara, edtIdade})
        memo->removeEventFilter(this);
    if (F_RMapaRegistroPHV10 == this)
        F_RMapaRegistroPHV10 = nullptr;
    std::erase(liveWindows(), this);
}

// The way to the run for handlers that cannot work without it: after ReleaseData() it throws the
// message for the user instead of returning a dead reference.
reports::R10Run &TF_RMapaRegistroPHV10::run()
{
    if (!m_run)
        throw reports::R10Error(
            reports::ErrorKind::NotReady,
            QStringLiteral("O módulo de relatórios foi encerrado (LibExit): a conexão "
                           "com o banco de dados não está mais disponível. Feche esta "
                           "janela."));
    return *m_run;
}

// Destroys the run, and with it the data sets, but leaves the window open; from then on run()
// throws.
void TF_RMapaRegistroPHV10::ReleaseData()
{
    m_run.reset();
}

void TF_RMapaRegistroPHV10::ReleaseAllData()
{
    // ReleaseData() does not change the list, so the loop may call it on each window while
    // iterating.
    for (TF_RMapaRegistroPHV10 *window : liveWindows())
        window->ReleaseData();
}

// Returns 0 when no line is chosen, the value R10Run::start() refuses as "no line available".
double TF_RMapaRegistroPHV10::LinhaKeyValue() const
{
    const int index = DBLookupComboBoxLinha->currentIndex();
    return index < 0 ? 0 : DBLookupComboBoxLinha->itemData(index).toDouble();
}

double TF_RMapaRegistroPHV10::CodigoEmpresaLinha() const
{
    const int index = DBLookupComboBoxLinha->currentIndex();
    // The company sits in a second role of the same item, next to the line's key in the default
    // role.
    return index < 0 ? 0 : DBLookupComboBoxLinha->itemData(index, Qt::UserRole + 1).toDouble();
}

int TF_RMapaRegistroPHV10::SituacaoIndex() const
{
    for (int i = 0; i < 3; ++i) {
        if (rgSituacaoItems[i]->isChecked())
            return i;
    }
    // No button checked; the constructor and FormShow() both check one, so this is not the normal
    // state.
    return -1;
}

// An index outside 0 to 2 is ignored and the present choice stays.
void TF_RMapaRegistroPHV10::SetSituacaoIndex(int index)
{
    if (index >= 0 && index < 3)
        rgSituacaoItems[index]->setChecked(true);
}

// Returns false and leaves the combo alone when the line is not listed. On a match that changes
// the index, the combo's signal also moves the data set and rereads the company's setting.
bool TF_RMapaRegistroPHV10::SelectLinha(double idLinhaProducao)
{
    for (int i = 0; i < DBLookupComboBoxLinha->count(); ++i) {
        if (DBLookupComboBoxLinha->itemData(i).toDouble() == idLinhaProducao) {
            DBLookupComboBoxLinha->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TF_RMapaRegistroPHV10::showEvent(QShowEvent *event)
{
    forms::TCF_Print_Form7::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Skipping them keeps the user's entries, which FormShow() would reset.
    if (!event->spontaneous())
        forms::runHandler(this, [this] { FormShow(); });
}

// Resets date, line and situation on each show by the program; the four memos keep their text.
void TF_RMapaRegistroPHV10::FormShow()
{
    cxDateEditDataAbate->setDate(QDate::currentDate());

    db::Query &linhas = dados().Q_LinhaProducao;
    dados().OpenLinhaProducao();
    // Filling the combo changes its index. Unblocked, the signal would move the data set in the
    // middle of the loop that is walking it.
    const QSignalBlocker blocker(DBLookupComboBoxLinha);
    DBLookupComboBoxLinha->clear();
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        DBLookupComboBoxLinha->addItem(
            linhas.fieldByName(QStringLiteral("DESCRICAO")).asString(),
            linhas.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat());
        DBLookupComboBoxLinha->setItemData(
            DBLookupComboBoxLinha->count() - 1,
            linhas.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), Qt::UserRole + 1);
    }
    // The signals are blocked, so the data set is put on the first record by hand to match index
    // 0.
    linhas.first();
    DBLookupComboBoxLinha->setCurrentIndex(DBLookupComboBoxLinha->count() > 0 ? 0 : -1);

    SetSituacaoIndex(2);
    // Called directly because the blocked index change did not trigger it.
    LerImprimiDataEmissao();
}

// Reads whether the chosen line's company prints the emission date. Without a line the company
// code passed is 0.
void TF_RMapaRegistroPHV10::LerImprimiDataEmissao()
{
    Filtros.ImprimiDataEmissao = dados().LerImprimiDataEmissao(CodigoEmpresaLinha());
}

void TF_RMapaRegistroPHV10::DBLookupComboBoxLinhaCloseUp()
{
    LerImprimiDataEmissao();
}

void TF_RMapaRegistroPHV10::AtualizarLegenda(QPlainTextEdit *memo, QLabel *label,
                                             const QString &vazio)
{
    // The label states the "all" case only while the memo is blank; spaces alone count as blank.
    // Once there is a value, the label is emptied.
    label->setText(reports::trimBlanks(memo->toPlainText()).isEmpty() ? vazio : QString());
}

void TF_RMapaRegistroPHV10::edtDestinosExit()
{
    AtualizarLegenda(edtDestinos, lblDestinos, kTodas);
}

void TF_RMapaRegistroPHV10::edtLoteExit()
{
    AtualizarLegenda(edtLote, txtLote, QStringLiteral("<Todos>"));
}

void TF_RMapaRegistroPHV10::edtCamaraExit()
{
    AtualizarLegenda(edtCamara, txtCamara, kTodas);
}

void TF_RMapaRegistroPHV10::edtIdadeExit()
{
    AtualizarLegenda(edtIdade, txtIdade, kTodas);
}

bool TF_RMapaRegistroPHV10::isMemo(const QObject *object) const
{
    return object == edtDestinos || object == edtLote || object == edtCamara || object == edtIdade;
}

// Returning true consumes the event. Focus-out is only observed and goes on to the base class, so
// the memo still handles the loss of focus itself.
bool TF_RMapaRegistroPHV10::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == edtDestinos)
            forms::runHandler(this, [this] { edtDestinosExit(); });
        else if (watched == edtLote)
            forms::runHandler(this, [this] { edtLoteExit(); });
        else if (watched == edtCamara)
            forms::runHandler(this, [this] { edtCamaraExit(); });
        else if (watched == edtIdade)
            forms::runHandler(this, [this] { edtIdadeExit(); });
    } else if (event->type() == QEvent::KeyPress && isMemo(watched)) {
        // Enter moves on as Tab does; Ctrl+Enter starts a new line of the list.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ControlModifier) {
            // The line break is inserted here and the event consumed, so that the key is not
            // handled a second time further on.
            static_cast<QPlainTextEdit *>(watched)->textCursor().insertBlock();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        if (watched == edtDestinos) {
            forms::runHandler(this, [this] { b_pesquisaDestinoClick(); });
            return true;
        }
        if (watched == edtLote) {
            forms::runHandler(this, [this] { btnLoteClick(); });
            return true;
        }
    }
    return forms::TCF_Print_Form7::eventFilter(watched, event);
}

// Shared body of the four pickers. `inteiro` says whether the memo's lines must be whole numbers,
// and has to agree with how R10Run::start() parses the same list.
void TF_RMapaRegistroPHV10::Pesquisar(QPlainTextEdit *memo, int chave, bool inteiro,
                                      const QString &sql)
{
    run(); // after LibExit neither the table nor the picker exists any more
    // Every line is checked before the table is touched, so a bad line leaves the
    // key as the last complete writer left it.
    const QVector<QVariant> values = FilterList::lineValues(
        memoLines(memo), inteiro ? FilterList::Kind::Integer : FilterList::Kind::Text);
    // Written before the dialog opens, because the picker's query runs against this table.
    reports::writeClausulaIn(dados().connection(), chave, values);

    F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;
    F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // An empty result means nothing was taken over: memo and label stay as they were, though the
    // key has already been rewritten.
    const std::optional<QStringList> escolhidos = F_PesquisaGlobal7Report->Open();
    if (!escolhidos)
        return;
    // Choices are added below the existing lines: "10" in the memo plus 12 and 15 chosen gives
    // three lines. Repeated values are not filtered out here.
    for (const QString &valor : *escolhidos)
        memo->appendPlainText(valor);
    memo->setFocus();
    // The memo has just received the focus, so no focus-out will refresh its label; the exit
    // handler is called directly.
    if (memo == edtDestinos)
        edtDestinosExit();
    else if (memo == edtLote)
        edtLoteExit();
    else if (memo == edtCamara)
        edtCamaraExit();
    else
        edtIdadeExit();
}

void TF_RMapaRegistroPHV10::b_pesquisaDestinoClick()
{
    Pesquisar(edtDestinos, reports::ChaveProcedencia, false,
              reports::comChaves(reports::sql::PesquisaProcedencia));
}

void TF_RMapaRegistroPHV10::btnLoteClick()
{
    // The lot query carries the date as text, and a null date would become an empty text, so the
    // search is refused before the table is touched.
    if (!cxDateEditDataAbate->date().isValid()) {
        forms::showWarning(
            this, QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "));
        return;
    }
    Pesquisar(edtLote, reports::ChaveLote, true,
              reports::sql::pesquisaLote(CodigoEmpresaLinha(), cxDateEditDataAbate->date()));
}

void TF_RMapaRegistroPHV10::btnCamaraClick()
{
    // The search uses ChavePesquisaCamara, whereas start() writes the chamber list under
    // ChaveCamara. The other three pickers use the same keys as start().
    Pesquisar(edtCamara, reports::ChavePesquisaCamara, true,
              reports::sql::pesquisaCamara(CodigoEmpresaLinha(), cxDateEditDataAbate->date()));
}

void TF_RMapaRegistroPHV10::btnIdadeClick()
{
    Pesquisar(edtIdade, reports::ChaveIdade, true, reports::comChaves(reports::sql::PesquisaIdade));
}

// Copies the controls as they stand, without checking them; R10Run::start() does the checking, so
// window and batch export obey the same rules.
reports::R10Selection TF_RMapaRegistroPHV10::Selecao() const
{
    reports::R10Selection selecao;
    selecao.idLinhaProducao = LinhaKeyValue();
    selecao.descricaoLinha = DBLookupComboBoxLinha->currentText();
    selecao.imprimeDataEmissao = Filtros.ImprimiDataEmissao;
    selecao.dataAbate = cxDateEditDataAbate->date();
    selecao.situacao = SituacaoIndex();
    selecao.habilitacoes = memoLines(edtDestinos);
    selecao.lotes = memoLines(edtLote);
    selecao.camaras = memoLines(edtCamara);
    selecao.idades = memoLines(edtIdade);
    return selecao;
}

void TF_RMapaRegistroPHV10::IniciarRelatorio()
{
    reports::R10Run &relatorio = run();
    relatorio.start(Selecao());
    // Reached only when start() succeeded. After an exception Filtros keeps its earlier values,
    // although the run's own state may have moved on.
    Filtros = relatorio.filtros();
}

// constinit guarantees that the null is set before any dynamic initialisation, so an opener
// assigned during program start is not overwritten.
constinit TF_RMapaRegistroPHV10::Abridor TF_RMapaRegistroPHV10::AbrirPainel = nullptr;

void TF_RMapaRegistroPHV10::B_PainelClick()
{
    if (AbrirPainel)
        AbrirPainel(*this);
}

void TF_RMapaRegistroPHV10::B_PlanilhaClick()
{
    // The report starts before the file dialog, because the suggested name is taken from the
    // filters of this start and a wrong entry should be reported before a name is asked for.
    IniciarRelatorio();
    const QString suggested =
        QStringLiteral("R10_%1_L%2.xlsx")
            .arg(Filtros.dataAbate.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(static_cast<qint64>(Filtros.idLinhaProducao), 2, 10, QLatin1Char('0'));
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Gravar planilha"),
                                                    suggested, QStringLiteral("Planilha (*.xlsx)"));
    if (fileName.isEmpty()) {
        // Nothing more is read of it: the server's snapshot is not held for the window.
        run().encerrarLeitura();
        return;
    }
    // "maio" becomes "maio.xlsx", while "maio.XLSX" is kept as typed.
    if (!fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".xlsx");
    // run() is asked again because the dialog processes events and the run may have been released
    // meanwhile. modelo() first reads the half carcasses not loaded yet, so the workbook has all
    // of them.
    const int rows = reports::R10Workbook::write(run().modelo(), fileName);
    forms::showInformation(this, QStringLiteral("Planilha gravada com %1 meias carcaças em \"%2\".")
                                     .arg(rows)
                                     .arg(QDir::toNativeSeparators(fileName)));
}

void TF_RMapaRegistroPHV10::B_VisualizaClick(QObject *Sender)
{
    forms::TCF_Print_Form7::B_VisualizaClick(Sender);
    IniciarRelatorio();
    // The window is the preview's parent, but the unique_ptr deletes it at the end of this call,
    // so closed previews do not pile up as children.
    auto preview = std::make_unique<forms::TCF_Preview7>(this);
    // Pages are read while the preview is up, so the run must stay alive during this call.
    // Afterwards m_run is tested instead of calling run(), so a run released in between ends
    // quietly without an error message.
    preview->Execute(ppRelatorio());
    // A preview closed before its last page leaves the rest unread: the server's
    // snapshot is not held for a window that shows nothing of it.
    if (m_run)
        m_run->encerrarLeitura();
}
