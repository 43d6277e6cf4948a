/*
 * Carries the filters set in an R10 window over to a new panel window: a callback reads the limits
 * and the window's selection on each call, so later changes to either take effect the next time.
 */
#include "panel/painelbotao.h"

#include "data/globallibrary.h"
#include "panel/painelwindow.h"
#include "reports/r10selection.h"
#include "reports/rmaparegistrophv10.h"

namespace panel {

PainelPedido pedidoDaJanela(const TF_RMapaRegistroPHV10 &janela)
{
    const reports::R10Selection selecao = janela.Selecao();
    PainelPedido pedido;
    pedido.fim = selecao.dataAbate.isValid() ? selecao.dataAbate : QDate::currentDate();
    // Counting both ends this is 31 days: an end of 31 March starts on 1 March.
    pedido.inicio = pedido.fim.addDays(-30);
    if (selecao.idLinhaProducao != 0)
        pedido.linhas = {selecao.idLinhaProducao};
    pedido.situacao = selecao.situacao;
    pedido.habilitacoes = selecao.habilitacoes;
    pedido.camaras = selecao.camaras;
    pedido.idades = selecao.idades;
    return pedido;
}

void instalarPainelNaJanelaR10()
{
    TF_RMapaRegistroPHV10::AbrirPainel = [](TF_RMapaRegistroPHV10 &janela) {
        const PainelLimites limites = PainelLimites::fromSettings(Global_Library->settings());
        auto *painel =
            new TF_PainelPH(janela.dados().connection(), pedidoDaJanela(janela), limites, &janela);
        // Closing frees the window; otherwise it would live as long as its parent, the R10 window.
        painel->setAttribute(Qt::WA_DeleteOnClose);
        painel->show();
    };
}

} // namespace panel
