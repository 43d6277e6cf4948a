#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace reports {

/// What a report R10 is asked for. The window produces it from its controls, the batch
/// export from its request; R10Run::start() turns it into the report.
struct R10Selection
{
    double idLinhaProducao = 0;      ///< the production line; 0 when there is none
    QString descricaoLinha;          ///< its description, as the messages name it
    bool imprimeDataEmissao = false; ///< the line's company prints "Emissão:"
    QDate dataAbate;                 ///< the slaughter date; null when not given
    int situacao = 2;                ///< 0 "Conforme", 1 "Não Conforme", 2 "Todas"
    // The four lists, one value per entry as typed into the window's memos (blank
    // entries are ignored; an empty list reports everything).
    QStringList habilitacoes;
    QStringList lotes;
    QStringList camaras;
    QStringList idades;
};

} // namespace reports
