#pragma once

#include "forms/printform7.h"
#include "reports/r10data.h"
#include "reports/r10layout.h"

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

    /// Filter state of the last report start, read by the printed report.
    reports::R10Filtros Filtros;

    reports::R10Data &dados() { return *m_dados; }
    reports::R10Layout &layout() { return *m_layout; }
    engine::Report &ppRelatorio() { return m_layout->ppRelatorio; }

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

    /// Report start without a window: the same checks and lists as "&Visualiza", then
    /// the report written as PDF. Returns the number of pages.
    int GerarPdf(const QString &fileName);

    /// Report start up to the preview: validates every list, writes them into the
    /// list-filter table and opens the chamber openings; throws with the message for
    /// the user when there is nothing to report.
    void IniciarRelatorio();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetFiltros();
    void Pesquisar(QPlainTextEdit *memo, int chave, bool inteiro, const QString &sql);
    void AtualizarLegenda(QPlainTextEdit *memo, QLabel *label, const QString &vazio);
    void LerImprimiDataEmissao();
    double CodigoEmpresaLinha() const;
    bool isMemo(const QObject *object) const;

    std::unique_ptr<reports::R10Data> m_dados;
    std::unique_ptr<reports::R10Layout> m_layout;
    bool m_mostrado = false;
};

/// The report window created last (the module's reference to it).
extern TF_RMapaRegistroPHV10 *F_RMapaRegistroPHV10;
