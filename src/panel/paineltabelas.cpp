#include "panel/paineltabelas.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace panel {

namespace {

const QLocale &brasil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString data(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString lista(const QStringList &valores)
{
    QStringList v;
    for (const QString &s : valores) {
        if (!s.trimmed().isEmpty())
            v << s.trimmed();
    }
    return v.isEmpty() ? QStringLiteral("<Todas>") : v.join(QStringLiteral(", "));
}

// The columns every table shares after its own ones.
QStringList colunasMedidas(const Painel &p)
{
    return {QStringLiteral("Lidas"),        QStringLiteral("Com pH"),
            QStringLiteral("Média"),        QStringLiteral("Mediana"),
            textoLimite(p.limites.limite1), textoLimite(p.limites.limite2)};
}

QStringList celulasMedidas(const Medidas &m)
{
    return {brasil().toString(m.lidas), brasil().toString(m.comPh), formatarPh(m.media),
            formatarPh(m.mediana),      formatarParte(m.parte1()),  formatarParte(m.parte2())};
}

Tabela tabela(const QString &titulo, const QStringList &proprias, int numericasProprias,
              const Painel &p)
{
    Tabela t;
    t.titulo = titulo;
    t.colunas = proprias + colunasMedidas(p);
    for (int i = 0; i < proprias.size(); ++i)
        t.numericas << (i < numericasProprias);
    for (int i = 0; i < 6; ++i)
        t.numericas << true;
    return t;
}

} // namespace

QString tituloPainel()
{
    return QStringLiteral("Painel de pH em Meias Carcaças");
}

QString textoPeriodo(const Painel &p)
{
    return data(p.pedido.inicio) + QStringLiteral(" a ") + data(p.pedido.fim);
}

QString textoLinhas(const Painel &p)
{
    return p.linhas.join(QStringLiteral(", "));
}

QString textoFiltros(const Painel &p)
{
    static const char *const situacoes[] = {"Conforme", "Não Conforme", "Todas"};
    return QStringLiteral("Situação: %1; Habilitações: %2; Câmaras: %3; Idades: %4")
        .arg(QString::fromUtf8(situacoes[std::clamp(p.pedido.situacao, 0, 2)]),
             lista(p.pedido.habilitacoes), lista(p.pedido.camaras), lista(p.pedido.idades));
}

QString formatarLimite(double limite)
{
    // 5,8 and 6,0 as the plant writes them; a threshold in hundredths keeps both digits.
    const long centesimos = std::lround(limite * 100.0);
    return brasil().toString(limite, 'f', centesimos % 10 == 0 ? 1 : 2);
}

QString textoLimite(double limite)
{
    return QStringLiteral("pH ≥ ") + formatarLimite(limite);
}

QString textoDefinicao(const Painel &p)
{
    return QStringLiteral(
               "Meia carcaça lida: um item das aberturas de câmara da linha na data, em câmara "
               "ativa do tipo 'C', cuja carcaça passa pela situação e pelas listas de "
               "habilitações, câmaras e idades (como o relatório R10 a conta). Média, mediana e "
               "percentuais contam só as leituras com valor de pH; %1 e %2 incluem o próprio "
               "limite. Produtor: o da ordem de compra do lote. Histograma em faixas de 0,05.")
        .arg(textoLimite(p.limites.limite1), textoLimite(p.limites.limite2));
}

QString textoResumo(const Painel &p)
{
    return QStringLiteral("%1 meias carcaças lidas, %2 com pH; média %3, mediana %4; %5: %6; "
                          "%7: %8")
        .arg(brasil().toString(p.total.lidas), brasil().toString(p.total.comPh),
             formatarPh(p.total.media), formatarPh(p.total.mediana), textoLimite(p.limites.limite1),
             formatarParte(p.total.parte1()), textoLimite(p.limites.limite2),
             formatarParte(p.total.parte2()));
}

QString formatarPh(double ph)
{
    return std::isnan(ph) ? QStringLiteral("—") : brasil().toString(ph, 'f', 2);
}

QString formatarParte(double parte)
{
    return std::isnan(parte) ? QStringLiteral("—")
                             : brasil().toString(parte * 100.0, 'f', 1) + u'%';
}

Tabela tabelaDias(const Painel &p)
{
    Tabela t = tabela(QStringLiteral("Por dia"), {QStringLiteral("Data")}, 0, p);
    for (const PainelDia &d : p.dias)
        t.linhas << (QStringList{data(d.data)} + celulasMedidas(d.medidas));
    return t;
}

Tabela tabelaProdutores(const Painel &p)
{
    Tabela t = tabela(QStringLiteral("Por produtor (do maior percentual %1 ao menor)")
                          .arg(textoLimite(p.limites.limite1)),
                      {QStringLiteral("Nº"), QStringLiteral("Produtor"),
                       QStringLiteral("Propriedade"), QStringLiteral("Município/UF")},
                      1, p);
    int n = 0;
    for (const PainelProdutor &r : p.produtores)
        t.linhas << (QStringList{QString::number(++n), r.nome, r.propriedade, r.municipio} +
                     celulasMedidas(r.medidas));
    return t;
}

Tabela tabelaCamaras(const Painel &p)
{
    Tabela t = tabela(QStringLiteral("Por câmara"),
                      {QStringLiteral("Câmara"), QStringLiteral("Descrição")}, 1, p);
    for (const PainelCamara &c : p.camaras)
        t.linhas << (QStringList{QString::number(c.codigo), c.descricao} +
                     celulasMedidas(c.medidas));
    return t;
}

} // namespace panel
