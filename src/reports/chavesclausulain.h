#pragma once

#include <QString>
#include <array>

namespace reports {

/// Every key of the list-filter table KORVA.CLAUSULA_IN this module writes or reads, in
/// one place. Each list has a key of its own, so that two readers of one session (a
/// report being paged, a panel read beside it, a picker's memo) never read each other's
/// lists. SQL texts name a key as "{ChaveCamara}" and go through comChaves().
enum ChaveClausulaIn : int {
    ChavePesquisaCamara = 1,     ///< chambers already in the memo, for the chamber picker
    ChaveCamara = 2,             ///< chamber codes of the report
    ChaveProcedencia = 3,        ///< habilitation codes (siglas)
    ChaveLote = 4,               ///< lot sequence numbers
    ChaveIdade = 6,              ///< age-class ids
    ChaveLinhaPainel = 7,        ///< the panel's production lines
    ChaveCamaraPainel = 8,       ///< the panel's chamber codes
    ChaveProcedenciaPainel = 9,  ///< the panel's habilitation codes
    ChaveIdadePainel = 10,       ///< the panel's age-class ids
    ChaveDiaPainel = 11,         ///< the panel's days, as 'DD/MM/YYYY' texts
    ChaveContagemAnomalias = 99, ///< anomaly tally: one row per code, with its count
};

struct ChaveNomeada
{
    const char *nome;
    ChaveClausulaIn chave;
};

inline constexpr std::array<ChaveNomeada, 11> kChavesClausulaIn{{
    {"ChavePesquisaCamara", ChavePesquisaCamara},
    {"ChaveCamara", ChaveCamara},
    {"ChaveProcedencia", ChaveProcedencia},
    {"ChaveLote", ChaveLote},
    {"ChaveIdade", ChaveIdade},
    {"ChaveLinhaPainel", ChaveLinhaPainel},
    {"ChaveCamaraPainel", ChaveCamaraPainel},
    {"ChaveProcedenciaPainel", ChaveProcedenciaPainel},
    {"ChaveIdadePainel", ChaveIdadePainel},
    {"ChaveDiaPainel", ChaveDiaPainel},
    {"ChaveContagemAnomalias", ChaveContagemAnomalias},
}};

namespace detail {
constexpr bool chavesDistintas()
{
    for (std::size_t i = 0; i < kChavesClausulaIn.size(); ++i)
        for (std::size_t j = i + 1; j < kChavesClausulaIn.size(); ++j)
            if (kChavesClausulaIn[i].chave == kChavesClausulaIn[j].chave)
                return false;
    return true;
}
} // namespace detail
static_assert(detail::chavesDistintas(), "two lists would share a key of KORVA.CLAUSULA_IN");

/// `texto` with every "{Nome}" of a key of kChavesClausulaIn replaced by the key's number.
/// A "{Chave...}" the registry does not know is a fault of the text: std::logic_error.
QString comChaves(const QString &texto);
QString comChaves(const char *texto);

} // namespace reports
