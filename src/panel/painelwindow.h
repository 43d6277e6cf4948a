#pragma once

#include "forms/globalform7.h"
#include "panel/painel.h"

#include <memory>

class QChartView;
class QDateEdit;
class QLabel;
class QTableWidget;
class QToolButton;

namespace db {
class Connection;
}

/// The pH panel's window: a period (two dates), the charts, the tables under them and a
/// progress line while the panel loads. Lines and filters come from whoever opens it
/// (report R10's window); Esc closes it.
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
    QLabel *lblProgresso = nullptr;
    QChartView *chartDias = nullptr;
    QChartView *chartHistograma = nullptr;
    QChartView *chartProdutores = nullptr;
    QChartView *chartControle = nullptr;
    QChartView *chartFunil = nullptr;
    QTableWidget *gridDias = nullptr;
    QTableWidget *gridProdutores = nullptr;
    QTableWidget *gridCamaras = nullptr;

    /// Reads the panel for the dates in the fields and shows it; a refusal (a wrong
    /// period, nothing read) is said in the progress line and leaves the window empty.
    void B_AtualizarClick();
    /// The panel shown, when one is.
    const panel::Painel *painel() const { return m_painel.get(); }

    /// The module's connection is about to go (LibExit): every panel window alive keeps
    /// what it shows, and from then on "Atualizar" says so instead of reaching freed memory.
    static void ReleaseAllConnections();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mostrar();
    void limpar();

    db::Connection *m_connection;
    panel::PainelPedido m_pedido;
    panel::PainelLimites m_limites;
    std::unique_ptr<panel::Painel> m_painel;
    bool m_carregado = false;
};
