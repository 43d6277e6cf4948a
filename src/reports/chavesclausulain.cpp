/*
 * Replaces the key names in an SQL text by their numbers from kChavesClausulaIn in one pass from
 * left to right, copying everything between them unchanged.
 */
#include "reports/chavesclausulain.h"

#include <stdexcept>

namespace reports {

QString comChaves(const QString &texto)
{
    QString resultado;
    resultado.reserve(texto.size());
    qsizetype de = 0;
    for (;;) {
        const qsizetype abre = texto.indexOf(QLatin1String("{Chave"), de);
        if (abre < 0)
            break;
        const qsizetype fecha = texto.indexOf(u'}', abre);
        // Without a closing brace the scan ends and the rest is copied as it stands.
        if (fecha < 0)
            break;
        // For "{ChaveLote}" at 0, fecha is 10 and the name is the 9 characters from 1, so "4" is
        // written.
        const QStringView nome = QStringView(texto).mid(abre + 1, fecha - abre - 1);
        const ChaveNomeada *achada = nullptr;
        for (const ChaveNomeada &c : kChavesClausulaIn)
            if (nome == QLatin1String(c.nome))
                achada = &c;
        if (!achada)
            throw std::logic_error("chave de KORVA.CLAUSULA_IN desconhecida: " +
                                   nome.toString().toStdString());
        resultado += QStringView(texto).mid(de, abre - de);
        resultado += QString::number(int(achada->chave));
        de = fecha + 1;
    }
    resultado += QStringView(texto).mid(de);
    return resultado;
}

QString comChaves(const char *texto)
{
    return comChaves(QString::fromUtf8(texto));
}

} // namespace reports
