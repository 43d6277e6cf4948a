#pragma once

#include "forms/printform7.h"
#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10run.h"

#include <QComboBox>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace reports {

class NullableDateEdit;

/// The production-line lookup: a drop-down of line descriptions whose key is the
/// line's id; tells when its list has closed, after any choice made in it.
class LinhaLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void closeUp();
};

} // namespace reports

/// Report R10's window: the user picks a production line and a slaughter date, may
/// narrow the report by habilitations, lots, chambers and ages (typed one per line or
/// picked), chooses the situation and previews the report.
class TF_RMapaRegistroPHV10 : public forms::TCF_Print_Form7
{
    Q_OBJECT
public:
    explicit TF_RMapaRegistroPHV10(QWidget *parent = nullptr);
    ~TF_RMapaRegistroPHV10() override;

    // Controls.
    reports::LinhaLookupCombo *DBLookupComboBoxLinha;
    reports::NullableDateEdit *cxDateEditDataAbate;
    QPlainTextEdit *edtDestinos;
    QPlainTextEdit *edtLote;
    QPlainTextEdit *edtCamara;
    QPlainTextEdit *edtIdade;
    QToolButton *b_pesquisaDestino;
    QToolButton *btnLote;
    QToolButton *btnCamara;
    QToolButton *btnIdade;
    QLabel *lblDestinos;
    QLabel *txtLote;
    QLabel *txtCamara;
    QLabel *txtIdade;
    QGroupBox *rgSituacao;
    QRadioButton *rgSituacaoItems[3];

    /// Filter state of the last report start (as the printed report read it), and the
    /// company's emission-date switch for the line in the lookup.
    reports::R10Filtros Filtros;

    /// The report's data sets, layout and report; each throws once ReleaseData() ran.
    reports::R10Data &dados() { return run().data(); }
    reports::R10Layout &layout() { return run().layout(); }
    engine::Report &ppRelatorio() { return run().report(); }

    /// What the controls ask for, as the report start takes it.
    reports::R10Selection Selecao() const;

    /// The module's connection is about to go (LibExit): the data sets are released
    /// while it still exists, and from then on every database action of the window
    /// fails with a message instead of reaching freed memory.
    void ReleaseData();
    /// ReleaseData() on every report window alive.
    static void ReleaseAllData();

    /// The line lookup's key value: the chosen line's id, 0 when there is none.
    double LinhaKeyValue() const;
    /// Index of the chosen situation (0 "Conforme", 1 "Não Conforme", 2 "Todas").
    int SituacaoIndex() const;
    void SetSituacaoIndex(int index);
    /// Chooses the line with that id; false when the lookup does not offer it.
    bool SelectLinha(double idLinhaProducao);

    void FormShow();
    void DBLookupComboBoxLinhaCloseUp();
    void b_pesquisaDestinoClick();
    void btnLoteClick();
    void btnCamaraClick();
    void btnIdadeClick();
    void edtDestinosExit();
    void edtLoteExit();
    void edtCamaraExit();
    void edtIdadeExit();
    void B_VisualizaClick(QObject *Sender) override;

    /// "Pla&nilha": the report's rows as an XLSX workbook, written where the user says
    /// in a save dialog, through the same code as the batch export.
    QToolButton *B_Planilha = nullptr;
    void B_PlanilhaClick();

    /// "&Painel": the pH panel of the chosen line with the window's situation and lists
    /// over the 30 days up to the date field's day (today when empty), in a window of its
    /// own. The panel lives in a library above this one, which installs the opener in
    /// AbrirPainel; without an opener the button is not shown. A plain pointer, constant-
    /// initialized: the module installs it from its library constructor, and a variable
    /// with a dynamic initializer could be re-initialized after that (the order of
    /// initialization across translation units is not defined).
    QToolButton *B_Painel = nullptr;
    using Abridor = void (*)(TF_RMapaRegistroPHV10 &);
    static constinit Abridor AbrirPainel;
    void B_PainelClick();

    /// Report start up to the preview: the controls' selection through
    /// reports::R10Run::start(); throws with the message for the user when a value is
    /// wrong or there is nothing to report.
    void IniciarRelatorio();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    reports::R10Run &run();
    void Pesquisar(QPlainTextEdit *memo, int chave, bool inteiro, const QString &sql);
    void AtualizarLegenda(QPlainTextEdit *memo, QLabel *label, const QString &vazio);
    void LerImprimiDataEmissao();
    double CodigoEmpresaLinha() const;
    bool isMemo(const QObject *object) const;

    std::unique_ptr<reports::R10Run> m_run;
    bool m_mostrado = false;
};

/// The report window created last (the module's reference to it).
extern TF_RMapaRegistroPHV10 *F_RMapaRegistroPHV10;
