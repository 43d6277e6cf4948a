/*
 * Turns the figures of a panel that has been read into Portuguese texts and tables. Measures leave
 * Medidas as whole hundredths or thousandths, become doubles in the functions ending in Impressa,
 * and then text in formatarPh and formatarParte, where a missing value shows as a dash. The three
 * tables share one builder, which puts a table's own columns before six measure columns; the row
 * cells are joined in the same order. The only thing kept between calls is one locale object, so
 * the functions depend on no order of calls.
 */
#include "panel/paineltabelas.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace panel {

const QLocale &brasil()
{
    // Built on the first call and then reused, so the returned reference outlives the call.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

namespace {

QString data(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Blank entries are dropped before the test for emptiness, so a list holding only spaces also
// reads "<Todas>", as an unfiltered one does.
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

// The cells follow the order of colunasMedidas; a measure added or moved in one must be added or
// moved in the other, and the count of six in tabela() kept in step.
QStringList celulasMedidas(const Medidas &m)
{
    return {brasil().toString(m.lidas),       brasil().toString(m.comPh),
            formatarPh(mediaImpressa(m)),     formatarPh(medianaImpressa(m)),
            formatarParte(parte1Impressa(m)), formatarParte(parte2Impressa(m))};
}

// Negative units mean that there is no value and give NaN, which the formatters print as a dash.
// Otherwise the integer is scaled: 584 hundredths become 5.84, and 583 thousandths become 0.583.
double impresso(qint64 unidades, double porUnidade)
{
    return unidades < 0 ? std::numeric_limits<double>::quiet_NaN() : double(unidades) * porUnidade;
}

QString cortado(const QString &texto)
{
    // A text of 24 characters stays whole; one of 25 becomes its first 23 and the ellipsis, so the
    // result never exceeds 24.
    return texto.size() > 24 ? texto.left(23) + QStringLiteral("…") : texto;
}

// Starts a table without rows. The first numericasProprias of its own columns are right-aligned
// and the others left-aligned: with four own columns and 1, only the first is.
Tabela tabela(const QString &titulo, const QStringList &proprias, int numericasProprias,
              const Painel &p)
{
    Tabela t;
    t.titulo = titulo;
    t.colunas = proprias + colunasMedidas(p);
    for (int i = 0; i < proprias.size(); ++i)
        t.numericas << (i < numericasProprias);
    // One flag for each of the six columns of colunasMedidas; the flags are read by column index,
    // so both lists need the same length.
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
    // The situation is clamped to 0..2 because it indexes the array. The four texts go into a
    // single arg() call, so a percent sign inside a list value is not taken for a placeholder.
    return QStringLiteral("Situação: %1; Habilitações: %2; Câmaras: %3; Idades: %4")
        .arg(QString::fromUtf8(situacoes[std::clamp(p.pedido.situacao, 0, 2)]),
             lista(p.pedido.habilitacoes), lista(p.pedido.camaras), lista(p.pedido.idades));
}

QString formatarLimite(double limite)
{
    // 5,8 and 6,0 as the plant writes them; a threshold in hundredths keeps both digits.
    const long centesimos = std::lround(limite * 100.0);
    // 5.8 gives 580 hundredths, divisible by ten, hence one decimal; 5.85 gives 585, hence two.
    // Rounding first keeps binary noise in the double from deciding the case.
    return brasil().toString(limite, 'f', centesimos % 10 == 0 ? 1 : 2);
}

QString textoLimite(double limite)
{
    return QStringLiteral("pH ≥ ") + formatarLimite(limite);
}

// Reads nothing but the thresholds of the panel, so a caller may pass a Painel that holds only
// those, before anything has been read.
QString textoDefinicao(const Painel &p)
{
    return QStringLiteral(
               "Meia carcaça lida: um item das aberturas de câmara da linha na data, em câmara "
               "ativa do tipo 'C', cuja carcaça passa pela situação e pelas listas de "
               "habilitações, câmaras e idades (como o relatório R10 a conta). Média, mediana e "
               "percentuais contam só as leituras com valor de pH; %1 e %2 incluem o próprio "
               "limite. Produtor: o da ordem de compra do lote. Histograma em faixas de 0,05. "
               "Médias, medianas e percentuais arredondados pela ABNT NBR 5891. %3")
        .arg(textoLimite(p.limites.limite1), textoLimite(p.limites.limite2),
             textoLimitesDeControle());
}

QString textoResumo(const Painel &p)
{
    return QStringLiteral("%1 meias carcaças lidas, %2 com pH; média %3, mediana %4; %5: %6; "
                          "%7: %8")
        .arg(brasil().toString(p.total.lidas), brasil().toString(p.total.comPh),
             formatarPh(mediaImpressa(p.total)), formatarPh(medianaImpressa(p.total)),
             textoLimite(p.limites.limite1), formatarParte(parte1Impressa(p.total)),
             textoLimite(p.limites.limite2), formatarParte(parte2Impressa(p.total)));
}

double mediaImpressa(const Medidas &m)
{
    return impresso(m.mediaCentesimos(), 0.01);
}

double medianaImpressa(const Medidas &m)
{
    return impresso(m.medianaCentesimos(), 0.01);
}

double parte1Impressa(const Medidas &m)
{
    return impresso(m.parte1Milesimos(), 0.001);
}

double parte2Impressa(const Medidas &m)
{
    return impresso(m.parte2Milesimos(), 0.001);
}

QStringList rotulosProdutores(const QVector<PainelProdutor> &produtores)
{
    // Builds the whole set of labels at one level of detail: 0 is the name, 1 adds the property, 2
    // also the município. An empty part is skipped, so a higher level may leave a label unchanged.
    const auto rotulos = [&](int detalhe) {
        QStringList r;
        for (const PainelProdutor &p : produtores) {
            QString nome = cortado(p.nome);
            if (detalhe >= 1 && !p.propriedade.isEmpty())
                nome += QStringLiteral(" – ") + cortado(p.propriedade);
            if (detalhe >= 2 && !p.municipio.isEmpty())
                nome += QStringLiteral(", ") + p.municipio;
            r << QStringLiteral("%1 (%2)").arg(nome).arg(p.medidas.comPh);
        }
        return r;
    };
    // Flags each position whose text occurs more than once, the first occurrence included, so that
    // both labels of a pair get the extra detail.
    const auto repetidos = [](const QStringList &r) {
        QHash<QString, int> vezes;
        for (const QString &s : r)
            ++vezes[s];
        QVector<bool> repetido;
        for (const QString &s : r)
            repetido << (vezes.value(s) > 1);
        return repetido;
    };
    // Each label takes only as much detail as it needs to stand apart.
    QStringList r = rotulos(0);
    // Repeats are counted again in each round, on the labels as they now stand: two that the
    // property has told apart do not go on to receive the município.
    for (int detalhe = 1; detalhe <= 2; ++detalhe) {
        const QVector<bool> repetido = repetidos(r);
        const QStringList mais = rotulos(detalhe);
        for (int i = 0; i < r.size(); ++i) {
            if (repetido[i])
                r[i] = mais[i];
        }
    }
    QHash<QString, int> vistos;
    const QVector<bool> repetido = repetidos(r);
    for (int i = 0; i < r.size(); ++i) {
        // The counter is keyed by the label before its suffix: two equal "Silva (10)" become
        // "Silva (10) #1" and "Silva (10) #2".
        if (repetido[i])
            r[i] += QStringLiteral(" #%1").arg(++vistos[r[i]]);
    }
    return r;
}

QString textoSinal(Sinal sinal)
{
    switch (sinal) {
    case Sinal::Acima998:
        return QStringLiteral("acima de 99,8%");
    case Sinal::Acima95:
        return QStringLiteral("acima de 95%");
    case Sinal::Nenhum:
        break;
    }
    return QStringLiteral("—");
}

QString textoLimitesDeControle()
{
    return QStringLiteral(
        "Limites de controle em torno do percentual do período: por dia, 3 desvios-padrão "
        "binomiais para as leituras do dia (gráfico p); por produtor (ao menos o mínimo de "
        "leituras), limites binomiais exatos de 95% e 99,8% (quantis 2,5%/97,5% e "
        "0,1%/99,9% da binomial das leituras do produtor); Sinal: acima do limite superior.");
}

QString formatarPh(double ph)
{
    return std::isnan(ph) ? QStringLiteral("—") : brasil().toString(ph, 'f', 2);
}

QString formatarParte(double parte)
{
    // The share comes as a fraction and is scaled here only: 0.583 prints as "58,3%".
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
    Tabela t = tabela(QStringLiteral("Por produtor (pelo sinal, depois do maior percentual %1 "
                                     "ao menor)")
                          .arg(textoLimite(p.limites.limite1)),
                      {QStringLiteral("Nº"), QStringLiteral("Produtor"),
                       QStringLiteral("Propriedade"), QStringLiteral("Município/UF")},
                      1, p);
    // This column comes after the measures, so its heading and its alignment flag are appended
    // once the builder is done, and its cell closes each row below.
    t.colunas << QStringLiteral("Sinal");
    t.numericas << false;
    int n = 0;
    // Numbers the producers in the order the panel holds them; no sorting happens here, so the
    // order named in the title must already be in p.produtores.
    for (const PainelProdutor &r : p.produtores)
        t.linhas << (QStringList{QString::number(++n), r.nome, r.propriedade, r.municipio} +
                     celulasMedidas(r.medidas) + QStringList{textoSinal(r.sinal)});
    return t;
}

Tabela tabelaCamaras(const Painel &p)
{
    // The 1 right-aligns the chamber code, while the description stays on the left.
    Tabela t = tabela(QStringLiteral("Por câmara"),
                      {QStringLiteral("Câmara"), QStringLiteral("Descrição")}, 1, p);
    for (const PainelCamara &c : p.camaras)
        t.linhas << (QStringList{QString::number(c.codigo), c.descricao} +
                     celulasMedidas(c.medidas));
    return t;
}

} // namespace panel
