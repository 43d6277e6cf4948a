#pragma once

#include "forms/globalform7.h"
#include "panel/painel.h"

#include <memory>

class QChartView;
class QDateEdit;
class QLabel;
class QProgressBar;
class QTableWidget;
class QToolButton;

namespace db {
class Connection;
}

namespace panel {
class LeitorDoPainel;
}

/// The pH panel's window: a period (two dates), the charts, the tables under them and a
/// progress line while the panel loads. Lines and filters come from whoever opens it
/// (report R10's window). The panel is read on a thread of its own: the window keeps
/// painting, "Cancelar" (or Esc) stops the read and leaves the panel shown before; Esc
/// otherwise closes it.
class TF_PainelPH : public forms::TCF_Global_Form7
{
    Q_OBJECT
public:
    TF_PainelPH(db::Connection &connection, const panel::PainelPedido &pedido,
                const panel::PainelLimites &limites, QWidget *parent = nullptr);
    ~TF_PainelPH() override;

    QDateEdit *edtInicio = nullptr;
    QDateEdit *edtFim = nullptr;
    QToolButton *B_Atualizar = nullptr;
    QToolButton *B_Cancelar = nullptr;
    QLabel *lblProgresso = nullptr;
    QProgressBar *barProgresso = nullptr;
    QChartView *chartDias = nullptr;
    QChartView *chartHistograma = nullptr;
    QChartView *chartProdutores = nullptr;
    QChartView *chartControle = nullptr;
    QChartView *chartFunil = nullptr;
    QTableWidget *gridDias = nullptr;
    QTableWidget *gridProdutores = nullptr;
    QTableWidget *gridCamaras = nullptr;

    /// Starts reading the panel for the dates in the fields; it shows when read. A refusal
    /// (a wrong period, nothing read) is said in the progress line and leaves the window
    /// empty.
    void B_AtualizarClick();
    /// Stops the read under way; the panel shown before stays.
    void B_CancelarClick();
    /// The panel shown, when one is.
    const panel::Painel *painel() const { return m_painel.get(); }
    bool lendo() const;

    /// The module's connection is about to go (LibExit): every panel window alive keeps
    /// what it shows, and from then on "Atualizar" says so instead of reaching freed memory.
    static void ReleaseAllConnections();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mostrar();
    void limpar();
    void recusar(const QString &mensagem);
    void fimDaLeitura();

    db::Connection *m_connection;
    panel::PainelPedido m_pedido;
    panel::PainelLimites m_limites;
    std::shared_ptr<const panel::Painel> m_painel;
    panel::LeitorDoPainel *m_leitor = nullptr;
    bool m_carregado = false;
};
