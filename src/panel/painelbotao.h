#pragma once

#include "panel/painel.h"

class TF_RMapaRegistroPHV10;
class TF_PainelPH;

namespace panel {

/// What report R10's window asks of the panel: its line, situation, habilitation,
/// chamber and age lists (lots do not apply), over the 30 days up to the date field's day
/// (today when it is empty).
PainelPedido pedidoDaJanela(const TF_RMapaRegistroPHV10 &janela);

/// Gives report R10's windows made from now on their "&Painel" button, which opens the
/// panel window for the window's filters. The module does it when it loads.
void instalarPainelNaJanelaR10();

} // namespace panel
