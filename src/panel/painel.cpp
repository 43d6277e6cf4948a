#include "panel/painel.h"

#include "data/modulesettings.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqliterows.h"
#include "panel/decimais.h"
#include "panel/painelqueries.h"
#include "reports/filterlist.h"
#include "reports/r10data.h"
#include "reports/r10error.h"
#include "reports/r10queries.h"
#include "reports/r10run.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace panel {

namespace {

QString dataTexto(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

int centesimos(double ph)
{
    return int(std::lround(ph * 100.0));
}

double lerNumero(const QString &texto, const QString &chave, const QString &arquivo)
{
    bool ok = false;
    QString normal = texto;
    normal.replace(u',', u'.');
    const double valor = normal.toDouble(&ok);
    if (!ok || !std::isfinite(valor) || valor <= 0 || valor > 14)
        throw data::SettingsError(
            QStringLiteral("Configurações do módulo \"%1\": [painel] %2=%3 não é um pH entre 0 e "
                           "14.")
                .arg(arquivo, chave, texto));
    return valor;
}

reports::R10Error pedidoErrado(const QString &mensagem)
{
    return reports::R10Error(reports::ErrorKind::BadRequest, mensagem);
}

struct Linha
{
    double id = 0;
    QString descricao;
};

// The lines the user may use, as report R10's line lookup offers them.
QVector<Linha> linhasOferecidas(db::Connection &connection)
{
    reports::R10Data data(connection);
    data.OpenLinhaProducao();
    QVector<Linha> linhas;
    db::Query &q = data.Q_LinhaProducao;
    for (q.first(); !q.eof(); q.next())
        linhas.append({q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat(),
                       q.fieldByName(QStringLiteral("DESCRICAO")).asString()});
    return linhas;
}

// The counts of one panel, by pH value, as read from either backend.
struct Contagens
{
    struct Grupo
    {
        PainelProdutor produtor;
        Acumulador acumulador;
    };
    QMap<QDate, Acumulador> porDia;
    Acumulador total;
    QMap<int, qint64> porFaixa;
    // By code, then id: two chambers that share a code are two rows.
    QMap<QPair<qint64, qint64>, PainelCamara> camaras;
    QMap<QPair<qint64, qint64>, Acumulador> porCamara;
    QMap<QString, Grupo> porProdutor;

    void dia(const QDate &data, const QVariant &ph, qint64 n)
    {
        // The days' counts give the period's total and the histogram as well.
        porDia[data].adicionar(ph, n);
        total.adicionar(ph, n);
        if (!ph.isNull())
            porFaixa[centesimos(ph.toDouble()) / kFaixaCentesimos] += n;
    }
    void camara(qint64 id, qint64 codigo, const QString &descricao, const QVariant &ph, qint64 n)
    {
        PainelCamara &c = camaras[{codigo, id}];
        c.id = id;
        c.codigo = codigo;
        c.descricao = descricao;
        porCamara[{codigo, id}].adicionar(ph, n);
    }
    /// The producer is the purchase order's: a lot without one, or an order without a
    /// producer or a property, still counts, under a group of its own.
    void produtor(const QString &idPecuarista, const QString &nome, const QString &idPropriedade,
                  const QString &propriedade, const QString &municipio, const QString &uf,
                  const QVariant &ph, qint64 n)
    {
        const QString chave = idPecuarista + u'|' + idPropriedade;
        Grupo &g = porProdutor[chave];
        if (g.produtor.identidade.isEmpty()) {
            g.produtor.identidade = chave;
            g.produtor.nome = nome;
            if (g.produtor.nome.isEmpty())
                g.produtor.nome = idPecuarista.isEmpty()
                                      ? QStringLiteral("(produtor não informado)")
                                      : QStringLiteral("(produtor sem nome)");
            g.produtor.propriedade = propriedade;
            g.produtor.municipio =
                uf.isEmpty() ? municipio : (municipio.isEmpty() ? uf : municipio + u'/' + uf);
        }
        g.acumulador.adicionar(ph, n);
    }
};

using Aviso = std::function<void(const QString &)>;

// A server joins a year's readings by hashing its carcasses whole (some 100 MB): the
// panel's statement gets the memory that takes, in a read-only transaction of its own
// that gives the session's settings back when it ends. A session already in one (a report
// being paged) is left as it is.
class MemoriaDoServidor
{
public:
    explicit MemoriaDoServidor(db::Connection &connection)
        : m_connection(connection), m_propria(connection.isPostgres() && connection.beginSnapshot())
    {
        if (!m_propria)
            return;
        db::Query q(connection);
        q.setSql(QStringLiteral("SELECT SET_CONFIG('work_mem', '64MB', TRUE) MEMORIA,\n"
                                "       SET_CONFIG('hash_mem_multiplier', '2', TRUE) HASH\n"
                                "  FROM DUAL"));
        q.open();
    }
    ~MemoriaDoServidor()
    {
        if (m_propria)
            m_connection.endSnapshot();
    }
    MemoriaDoServidor(const MemoriaDoServidor &) = delete;
    MemoriaDoServidor &operator=(const MemoriaDoServidor &) = delete;

private:
    db::Connection &m_connection;
    bool m_propria;
};

// Carcasses are numbered as they are slaughtered, so a short period's readings name a
// narrow band of the slaughter register's ids: the server then reads that band by its
// index instead of hashing the whole register (a month of the demo year: the band found
// in about 50 ms, the read in half the time). A long period's band is most of the
// register, and finding it would cost more than it saves.
constexpr int kDiasComFaixa = 92;

QList<QPair<QString, QVariant>> faixaDasCarcacas(db::Connection &connection,
                                                 const QVector<int> &linhas, const QDate &inicio,
                                                 const QDate &fim)
{
    if (inicio.daysTo(fim) + 1 > kDiasComFaixa)
        return {{QStringLiteral("LIMITARCARCACAS"), 0},
                {QStringLiteral("PRIMEIRA"), 0},
                {QStringLiteral("ULTIMA"), 0}};
    db::Query q(connection);
    q.setSql(sql::faixaDasLeituras(linhas, inicio, fim));
    q.open();
    // No reading at all: a band of nothing, and the read finds nothing.
    const bool nenhuma = q.field(0).isNull() || q.field(1).isNull();
    return {{QStringLiteral("LIMITARCARCACAS"), 1},
            {QStringLiteral("PRIMEIRA"), nenhuma ? qint64(1) : q.field(0).asInteger()},
            {QStringLiteral("ULTIMA"), nenhuma ? qint64(0) : q.field(1).asInteger()}};
}

// A server groups the readings itself: one row per group and pH value. The band of
// carcasses is read in the same transaction as the readings, so both see one state of
// the plant.
void contarAgrupadas(db::Connection &connection, const QVector<int> &linhas, const QDate &inicio,
                     const QDate &fim, const QList<QPair<QString, QVariant>> &valores, Contagens &k,
                     const Aviso &avisar)
{
    const MemoriaDoServidor memoria(connection);
    const auto faixa = faixaDasCarcacas(connection, linhas, inicio, fim);
    db::Query q(connection);
    q.setSql(reports::comChaves(sql::leiturasAgrupadas(linhas, inicio, fim)));
    for (const auto &[nome, valor] : valores + faixa) {
        db::Param *p = q.findParam(nome);
        if (!p) // the period is written into the text
            continue;
        if (valor.typeId() == QMetaType::QString)
            p->setString(valor.toString());
        else
            p->setInteger(valor.toLongLong());
    }
    q.open();
    avisar(QStringLiteral("Calculando médias, medianas e percentuais..."));
    const auto campo = [&](const char *nome) -> const db::Field & {
        return q.fieldByName(QString::fromLatin1(nome));
    };
    const auto textoDe = [](const db::Field &f) {
        return f.isNull() ? QString() : f.asString().trimmed();
    };
    const db::Field &tabela = campo("TABELA");
    const db::Field &dia = campo("DIA");
    const db::Field &idCamara = campo("ID_CAMARA");
    const db::Field &codigo = campo("CODIGO_CAMARA");
    const db::Field &descricao = campo("DESCRICAO");
    const db::Field &idPecuarista = campo("ID_PECUARISTA");
    const db::Field &nomePecuarista = campo("NOME_PECUARISTA");
    const db::Field &idPropriedade = campo("ID_PROPRIEDADE_RURAL");
    const db::Field &nomePropriedade = campo("NOME_PROPRIEDADE");
    const db::Field &municipio = campo("MUNICIPIO");
    const db::Field &uf = campo("UF");
    const db::Field &valorPh = campo("VALOR_PH");
    const db::Field &quantidade = campo("QTDE");
    for (q.first(); !q.eof(); q.next()) {
        const QString qual = tabela.asString();
        const QVariant ph = valorPh.isNull() ? QVariant() : QVariant(valorPh.asFloat());
        const qint64 n = quantidade.asInteger();
        if (qual == u'D')
            k.dia(QDate::fromString(textoDe(dia), QStringLiteral("dd/MM/yyyy")), ph, n);
        else if (qual == u'C')
            k.camara(idCamara.asInteger(), codigo.asInteger(), textoDe(descricao), ph, n);
        else
            k.produtor(textoDe(idPecuarista), textoDe(nomePecuarista), textoDe(idPropriedade),
                       textoDe(nomePropriedade), textoDe(municipio), textoDe(uf), ph, n);
    }
}

// Readings counted by group and pH in hundredths, in one pass over millions of rows. The
// rows come an opening at a time and a lot at a time, so the group is looked up only when
// it changes; each group counts its pH values in a run of counters from the lowest to the
// highest it has seen, and the readings without pH (kSemPh) apart.
class ContagemPorGrupo
{
public:
    static constexpr int kSemPh = std::numeric_limits<int>::min();

    void somar(qint64 grupo, int ph)
    {
        if (m_atual < 0 || grupo != m_ultimo) {
            const auto [it, novo] = m_indice.try_emplace(grupo, int(m_grupos.size()));
            if (novo)
                m_grupos.push_back({grupo, {}});
            m_atual = it->second;
            m_ultimo = grupo;
        }
        Faixa &f = m_grupos[std::size_t(m_atual)].faixa;
        if (ph == kSemPh)
            ++f.semPh;
        else
            ++f.contador(ph);
    }

    /// nomear(grupo, pH or null, count) for every count.
    template <typename Nomear> void cada(Nomear &&nomear) const
    {
        for (const Grupo &g : m_grupos) {
            if (g.faixa.semPh)
                nomear(g.id, QVariant(), qint64(g.faixa.semPh));
            for (std::size_t i = 0; i < g.faixa.n.size(); ++i)
                if (g.faixa.n[i])
                    nomear(g.id, QVariant((g.faixa.base + int(i)) / 100.0), qint64(g.faixa.n[i]));
        }
    }

private:
    struct Faixa
    {
        int base = 0;
        std::vector<quint32> n;
        quint32 semPh = 0;

        quint32 &contador(int ph)
        {
            if (n.empty()) {
                base = ph;
                n.resize(1);
            } else if (ph < base) {
                n.insert(n.begin(), std::size_t(base - ph), 0);
                base = ph;
            } else if (std::size_t(ph - base) >= n.size()) {
                n.resize(std::size_t(ph - base) + 1);
            }
            return n[std::size_t(ph - base)];
        }
    };
    struct Grupo
    {
        qint64 id;
        Faixa faixa;
    };
    std::unordered_map<qint64, int> m_indice;
    std::vector<Grupo> m_grupos;
    qint64 m_ultimo = 0;
    int m_atual = -1;
};

QString textoOuNada(const db::SqliteRows &r, int coluna)
{
    return r.isNull(coluna) ? QString() : r.text(coluna).trimmed();
}

QString numeroOuNada(const db::SqliteRows &r, int coluna)
{
    return r.isNull(coluna) ? QString() : QString::number(r.integer(coluna));
}

// A whole number as the file's engine compares it with a key: a value stored as a
// fraction (or null) matches none.
bool chaveInteira(const db::SqliteRows &r, int coluna, qint64 &chave)
{
    if (r.isNull(coluna))
        return false;
    chave = r.integer(coluna);
    return double(chave) == r.real(coluna);
}

// The lots with their producers, and the pH destinations that pass the habilitation list,
// read once: small tables that the engine would otherwise search for every reading.
struct Cadastros
{
    /// A producer as the purchase order names it; the first is that of a lot without an
    /// order (or with an order not found, or without producer and property).
    struct Produtor
    {
        QString idPecuarista, nome, idPropriedade, propriedade, municipio, uf;
    };
    struct Lote
    {
        std::optional<qint64> destino;
        int produtor = 0; ///< into produtores
    };
    QVector<Produtor> produtores{Produtor{}};
    std::unordered_map<qint64, Lote> lotes;
    std::unordered_set<qint64> destinos;

    Cadastros(db::Connection &connection, const QList<QPair<QString, QVariant>> &valores)
    {
        // Orders of one producer and property count as one producer.
        std::unordered_map<qint64, int> produtorDaOrdem;
        {
            QHash<QString, int> indice{{QStringLiteral("|"), 0}};
            db::SqliteRows r(connection, reports::comChaves(sql::Ordens), {});
            while (r.next()) {
                qint64 id = 0;
                if (!chaveInteira(r, 0, id))
                    continue;
                Produtor p{numeroOuNada(r, 1), textoOuNada(r, 2), numeroOuNada(r, 3),
                           textoOuNada(r, 4),  textoOuNada(r, 5), textoOuNada(r, 6)};
                const QString chave = p.idPecuarista + u'|' + p.idPropriedade;
                auto it = indice.find(chave);
                if (it == indice.end()) {
                    it = indice.insert(chave, int(produtores.size()));
                    produtores.append(std::move(p));
                }
                produtorDaOrdem.emplace(id, *it);
            }
        }
        {
            db::SqliteRows r(connection, reports::comChaves(sql::Lotes), {});
            while (r.next()) {
                qint64 id = 0;
                if (!chaveInteira(r, 0, id))
                    continue;
                Lote lote;
                qint64 valor = 0;
                if (chaveInteira(r, 1, valor))
                    lote.destino = valor;
                else if (!r.isNull(1))
                    lote.destino = kNenhumDestino;
                if (chaveInteira(r, 2, valor)) {
                    const auto ordem = produtorDaOrdem.find(valor);
                    if (ordem != produtorDaOrdem.end())
                        lote.produtor = ordem->second;
                }
                lotes.emplace(id, lote);
            }
        }
        db::SqliteRows r(connection, reports::comChaves(sql::Destinos), valores);
        while (r.next()) {
            qint64 id = 0;
            if (chaveInteira(r, 0, id))
                destinos.insert(id);
        }
    }

    /// A destination stored as something no destination's id equals.
    static constexpr qint64 kNenhumDestino = std::numeric_limits<qint64>::min();
};

// A side's pH destination: the first of `procedencias` stored (a value that is no whole
// number matches no destination), else the lot's.
std::optional<qint64> destinoDoLado(const db::SqliteRows &r, std::initializer_list<int> colunas,
                                    const std::optional<qint64> &doLote)
{
    for (const int coluna : colunas) {
        qint64 valor = 0;
        if (chaveInteira(r, coluna, valor))
            return valor;
        if (!r.isNull(coluna))
            return Cadastros::kNenhumDestino;
    }
    return doLote;
}

// What a carcass gives its readings: the producer of its lot and whether each side's pH
// destination passes; -1: the carcass is not read (no lot, or it fails the situation or
// the age list).
struct Carcaca
{
    qint32 produtor = -1;
    bool ladoA = false;
    bool ladoB = false;
};

// The carcasses of the readings, looked up by id: a table over the ids from the lowest
// to the highest the readings name when they are most of them, else a hash.
class CarcacasDasLeituras
{
public:
    CarcacasDasLeituras(db::Connection &connection, QList<QPair<QString, QVariant>> valores,
                        const Cadastros &cadastros, qint64 primeira, qint64 ultima,
                        std::size_t leituras)
        : m_primeira(primeira)
    {
        // The whole table in its own order costs less than finding most of it by id.
        qint64 menor = 0;
        qint64 maior = -1;
        {
            db::SqliteRows r(connection, reports::comChaves(sql::FaixaDasCarcacas), {});
            if (r.next() && chaveInteira(r, 0, menor) && !chaveInteira(r, 1, maior))
                maior = -1;
        }
        const bool todas = maior >= menor && (ultima - primeira) > (maior - menor) / 4;
        const quint64 faixa = quint64(ultima - primeira) + 1;
        m_densa = faixa <= 4 * quint64(leituras) + 1024;
        if (m_densa)
            m_tabela.resize(faixa);
        valores.append({QStringLiteral("PRIMEIRA"), primeira});
        valores.append({QStringLiteral("ULTIMA"), ultima});
        db::SqliteRows r(connection,
                         reports::comChaves(todas ? sql::Carcacas : sql::CarcacasDaFaixa), valores);
        while (r.next()) {
            qint64 id = 0;
            qint64 lote = 0;
            if (!chaveInteira(r, 0, id) || id < primeira || id > ultima ||
                !chaveInteira(r, 1, lote))
                continue;
            const auto l = cadastros.lotes.find(lote);
            if (l == cadastros.lotes.end())
                continue;
            const auto passa = [&](const std::optional<qint64> &destino) {
                return destino && cadastros.destinos.contains(*destino);
            };
            Carcaca c;
            c.produtor = l->second.produtor;
            c.ladoA = passa(destinoDoLado(r, {2}, l->second.destino));
            c.ladoB = passa(destinoDoLado(r, {3, 2}, l->second.destino));
            if (m_densa)
                m_tabela[std::size_t(id - primeira)] = c;
            else
                m_hash.emplace(id, c);
        }
    }

    /// The carcass, or null when it is not read.
    const Carcaca *achar(qint64 id) const
    {
        const Carcaca *c = nullptr;
        if (m_densa) {
            c = &m_tabela[std::size_t(id - m_primeira)];
        } else {
            const auto it = m_hash.find(id);
            c = it == m_hash.end() ? nullptr : &it->second;
        }
        return c && c->produtor >= 0 ? c : nullptr;
    }

private:
    qint64 m_primeira;
    bool m_densa = false;
    std::vector<Carcaca> m_tabela;
    std::unordered_map<qint64, Carcaca> m_hash;
};

// The embedded database hands over the readings of the period, an opening at a time;
// their carcasses, lots and destinations are read once and looked up here, and the
// readings are counted in one pass: the engine would search three tables for every
// reading, and sort every reading once per grouping, which was most of a year's time.
void contarUmaAUma(db::Connection &connection, const QList<QPair<QString, QVariant>> &valores,
                   Contagens &k, const Aviso &avisar)
{
    const Cadastros cadastros(connection, valores);
    // The readings, kept until their carcasses are read: the day and chamber of a run of
    // readings, and each reading's carcass, pH and side.
    struct Grupo
    {
        int dia;
        qint64 camara;
    };
    struct Leitura
    {
        qint64 carcaca;
        qint32 ph;
        quint32 grupoELado; ///< group * 2, + 1 for side B
    };
    QVector<QDate> dias;
    std::vector<Grupo> grupos;
    std::vector<Leitura> leituras;
    qint64 primeira = std::numeric_limits<qint64>::max();
    qint64 ultima = std::numeric_limits<qint64>::min();
    {
        QHash<QByteArray, int> indiceDia;
        db::SqliteRows r(connection, reports::comChaves(sql::LeiturasUmaAUma), valores);
        QByteArray ultimoDia;
        int dia = -1;
        while (r.next()) {
            qint64 carcaca = 0;
            if (!chaveInteira(r, 4, carcaca))
                continue;
            // Stored as 'YYYY-MM-DD': only midnights are on a day of the period.
            const QByteArrayView texto = r.bytes(0);
            if (dia < 0 || texto != ultimoDia) {
                ultimoDia = texto.toByteArray();
                auto it = indiceDia.find(ultimoDia);
                if (it == indiceDia.end()) {
                    it = indiceDia.insert(ultimoDia, int(dias.size()));
                    dias.append(
                        QDate::fromString(QString::fromLatin1(ultimoDia.left(10)), Qt::ISODate));
                }
                dia = *it;
            }
            const qint64 camara = r.integer(1);
            if (grupos.empty() || grupos.back().dia != dia || grupos.back().camara != camara)
                grupos.push_back({dia, camara});
            const int ph = r.isNull(3) ? ContagemPorGrupo::kSemPh : centesimos(r.real(3));
            leituras.push_back(
                {carcaca, ph, quint32(grupos.size() - 1) * 2 + (r.integer(2) == 1 ? 0 : 1)});
            primeira = std::min(primeira, carcaca);
            ultima = std::max(ultima, carcaca);
        }
    }
    ContagemPorGrupo porDia;
    ContagemPorGrupo porCamara;
    ContagemPorGrupo porProdutor;
    if (!leituras.empty()) {
        const CarcacasDasLeituras carcacas(connection, valores, cadastros, primeira, ultima,
                                           leituras.size());
        for (const Leitura &l : leituras) {
            const Carcaca *c = carcacas.achar(l.carcaca);
            if (!c || !((l.grupoELado & 1) ? c->ladoB : c->ladoA))
                continue;
            const Grupo &g = grupos[l.grupoELado / 2];
            porDia.somar(g.dia, l.ph);
            porCamara.somar(g.camara, l.ph);
            porProdutor.somar(c->produtor, l.ph);
        }
    }
    avisar(QStringLiteral("Calculando médias, medianas e percentuais..."));
    porDia.cada([&](qint64 d, const QVariant &ph, qint64 n) { k.dia(dias[d], ph, n); });

    QHash<qint64, QPair<qint64, QString>> camaras;
    {
        db::SqliteRows r(connection, reports::comChaves(sql::Camaras), {});
        while (r.next())
            camaras.insert(r.integer(0), {r.integer(1), textoOuNada(r, 2)});
    }
    porCamara.cada([&](qint64 id, const QVariant &ph, qint64 n) {
        const auto c = camaras.value(id);
        k.camara(id, c.first, c.second, ph, n);
    });
    porProdutor.cada([&](qint64 i, const QVariant &ph, qint64 n) {
        const Cadastros::Produtor &p = cadastros.produtores[i];
        k.produtor(p.idPecuarista, p.nome, p.idPropriedade, p.propriedade, p.municipio, p.uf, ph,
                   n);
    });
}

} // namespace

double Medidas::parte1() const
{
    return comPh > 0 ? double(acima1) / double(comPh) : std::numeric_limits<double>::quiet_NaN();
}

double Medidas::parte2() const
{
    return comPh > 0 ? double(acima2) / double(comPh) : std::numeric_limits<double>::quiet_NaN();
}

qint64 Medidas::mediaCentesimos() const
{
    return comPh > 0 ? arredondarNbr5891(somaCentesimos, comPh) : -1;
}

qint64 Medidas::medianaCentesimos() const
{
    return comPh > 0 ? arredondarNbr5891(medianaDobrada, 2) : -1;
}

qint64 Medidas::parte1Milesimos() const
{
    return comPh > 0 ? arredondarNbr5891(acima1 * 1000, comPh) : -1;
}

qint64 Medidas::parte2Milesimos() const
{
    return comPh > 0 ? arredondarNbr5891(acima2 * 1000, comPh) : -1;
}

bool Medidas::parte1MaiorQue(const Medidas &outra) const
{
    if (comPh == 0 || outra.comPh == 0)
        return comPh > 0 && outra.comPh == 0;
    return acima1 * outra.comPh > outra.acima1 * comPh;
}

PainelLimites PainelLimites::fromSettings(const data::ModuleSettings &settings)
{
    PainelLimites limites;
    if (!settings.painelLimite1.isEmpty())
        limites.limite1 =
            lerNumero(settings.painelLimite1, QStringLiteral("limite1"), settings.path);
    if (!settings.painelLimite2.isEmpty())
        limites.limite2 =
            lerNumero(settings.painelLimite2, QStringLiteral("limite2"), settings.path);
    if (centesimos(limites.limite1) > centesimos(limites.limite2))
        throw data::SettingsError(
            QStringLiteral("Configurações do módulo \"%1\": [painel] limite1 (%2) é maior que "
                           "limite2 (%3).")
                .arg(settings.path)
                .arg(limites.limite1)
                .arg(limites.limite2));
    if (!settings.painelMinimoLeituras.isEmpty()) {
        bool ok = false;
        const int n = settings.painelMinimoLeituras.toInt(&ok);
        if (!ok || n < 1)
            throw data::SettingsError(
                QStringLiteral("Configurações do módulo \"%1\": [painel] minimo_leituras=%2 não "
                               "é um número inteiro positivo.")
                    .arg(settings.path, settings.painelMinimoLeituras));
        limites.minimoLeituras = n;
    }
    return limites;
}

void Acumulador::adicionar(const QVariant &valorPh, qint64 quantidade)
{
    if (valorPh.isNull() || !valorPh.isValid()) {
        m_semPh += quantidade;
        return;
    }
    m_valores.append({centesimos(valorPh.toDouble()), quantidade});
}

Medidas Acumulador::medidas(const PainelLimites &limites) const
{
    Medidas m;
    QVector<QPair<int, qint64>> valores = m_valores;
    std::sort(valores.begin(), valores.end());
    const int limite1 = centesimos(limites.limite1);
    const int limite2 = centesimos(limites.limite2);
    qint64 soma = 0;
    for (const auto &[ph, n] : std::as_const(valores)) {
        m.comPh += n;
        soma += qint64(ph) * n;
        if (ph >= limite1)
            m.acima1 += n;
        if (ph >= limite2)
            m.acima2 += n;
    }
    m.lidas = m.comPh + m_semPh;
    if (m.comPh == 0)
        return m;
    m.somaCentesimos = soma;
    m.media = double(soma) / double(m.comPh) / 100.0;
    // The middle reading, or the mean of the two middle ones.
    const auto nth = [&](qint64 k) {
        qint64 visto = 0;
        for (const auto &[ph, n] : std::as_const(valores)) {
            visto += n;
            if (k < visto)
                return ph;
        }
        return valores.back().first;
    };
    const qint64 meio = m.comPh / 2;
    m.medianaDobrada = m.comPh % 2 == 1 ? 2 * qint64(nth(meio)) : qint64(nth(meio - 1)) + nth(meio);
    m.mediana = double(m.medianaDobrada) / 200.0;
    return m;
}

double Painel::centro() const
{
    return total.parte1();
}

QVector<PainelProdutor> Painel::produtoresDoFunil() const
{
    QVector<PainelProdutor> funil;
    for (const PainelProdutor &p : produtores) {
        if (p.medidas.comPh >= limites.minimoLeituras)
            funil.append(p);
    }
    return funil;
}

QVector<PainelProdutor> Painel::produtoresDoGrafico(int maximo) const
{
    return produtoresDoFunil().mid(0, maximo);
}

void validarPeriodo(const QDate &inicio, const QDate &fim)
{
    if (!inicio.isValid() || !fim.isValid())
        throw pedidoErrado(
            QStringLiteral("Informe o período do painel: a data inicial e a data final."));
    if (inicio > fim)
        throw pedidoErrado(
            QStringLiteral("Período inválido: a data inicial (%1) é posterior à data final (%2).")
                .arg(dataTexto(inicio), dataTexto(fim)));
    const qint64 dias = inicio.daysTo(fim) + 1;
    if (dias > kMaximoDias)
        throw pedidoErrado(
            QStringLiteral("O período de %1 a %2 tem %3 dias; o painel cobre no máximo %4 dias.")
                .arg(dataTexto(inicio), dataTexto(fim))
                .arg(dias)
                .arg(kMaximoDias));
}

Painel lerPainel(db::Connection &connection, const PainelPedido &pedido,
                 const PainelLimites &limites,
                 const std::function<void(const QString &)> &progresso)
{
    const auto avisar = [&](const QString &texto) {
        if (progresso)
            progresso(texto);
    };
    validarPeriodo(pedido.inicio, pedido.fim);
    if (pedido.situacao < 0 || pedido.situacao > 2)
        throw pedidoErrado(
            QStringLiteral("A situação deve ser 0 (Conforme), 1 (Não Conforme) ou 2 (Todas)."));
    // Every list is read before any is written, as report R10 does.
    using reports::FilterList;
    const FilterList camara = FilterList::fromLines(pedido.camaras, FilterList::Kind::Integer);
    const FilterList procedencia =
        FilterList::fromLines(pedido.habilitacoes, FilterList::Kind::Text);
    const FilterList idade = FilterList::fromLines(pedido.idades, FilterList::Kind::Integer);

    avisar(QStringLiteral("Lendo as linhas de produção..."));
    const QVector<Linha> oferecidas = linhasOferecidas(connection);
    Painel painel;
    painel.pedido = pedido;
    painel.limites = limites;
    QVector<QVariant> ids;
    QVector<int> linhas;
    for (const Linha &linha : oferecidas) {
        if (pedido.linhas.isEmpty() || pedido.linhas.contains(linha.id)) {
            ids.append(QVariant(int(linha.id)));
            linhas.append(int(linha.id));
            painel.linhas.append(linha.descricao);
        }
    }
    for (const double pedida : pedido.linhas) {
        const bool oferecida = std::any_of(oferecidas.begin(), oferecidas.end(),
                                           [&](const Linha &l) { return l.id == pedida; });
        if (!oferecida)
            throw reports::lineNotGranted(pedida);
    }
    if (ids.isEmpty())
        throw reports::R10Error(
            reports::ErrorKind::NotGranted,
            QStringLiteral("Nenhuma linha de produção disponível para o usuário. Verifique o "
                           "cadastro das linhas e as permissões de empresa."));

    // The lists live in the session's own table: the panel is read in the session they
    // were written in, or not at all.
    const db::SessionPin sessao(connection, connection.readySession(), QStringLiteral("do painel"));
    reports::writeClausulaIn(connection, reports::ChaveLinhaPainel, ids);
    reports::writeClausulaIn(connection, reports::ChaveCamaraPainel, camara.values);
    reports::writeClausulaIn(connection, reports::ChaveProcedenciaPainel, procedencia.values);
    reports::writeClausulaIn(connection, reports::ChaveIdadePainel, idade.values);
    QVector<QVariant> dias;
    for (QDate dia = pedido.inicio; dia <= pedido.fim; dia = dia.addDays(1))
        dias.append(dataTexto(dia));
    reports::writeClausulaIn(connection, reports::ChaveDiaPainel, dias);

    avisar(QStringLiteral("Lendo as meias carcaças do período..."));
    Contagens contagens;
    const QList<QPair<QString, QVariant>> valores = {
        {QStringLiteral("DATA_INICIAL"), dataTexto(pedido.inicio)},
        {QStringLiteral("DATA_FINAL"), dataTexto(pedido.fim)},
        {QStringLiteral("SITUACAO"), pedido.situacao},
        {QStringLiteral("FILTRARCAMARA"), camara.filtrar},
        {QStringLiteral("FILTRARPROCEDENCIA"), procedencia.filtrar},
        {QStringLiteral("FILTRARIDADE"), idade.filtrar}};
    if (connection.isEmbedded())
        contarUmaAUma(connection, valores, contagens, avisar);
    else
        contarAgrupadas(connection, linhas, pedido.inicio, pedido.fim, valores, contagens, avisar);
    painel.total = contagens.total.medidas(limites);
    if (painel.total.lidas == 0)
        throw reports::R10Error(
            reports::ErrorKind::NoData,
            QStringLiteral("Nenhuma meia carcaça lida de %1 a %2 nas linhas e com os filtros "
                           "informados.")
                .arg(dataTexto(pedido.inicio), dataTexto(pedido.fim)));
    for (auto it = contagens.porDia.cbegin(); it != contagens.porDia.cend(); ++it)
        painel.dias.append({it.key(), it.value().medidas(limites)});
    if (!contagens.porFaixa.isEmpty()) {
        for (int f = contagens.porFaixa.firstKey(); f <= contagens.porFaixa.lastKey(); ++f)
            painel.histograma.append({f * kFaixaCentesimos / 100.0, contagens.porFaixa.value(f)});
    }
    for (auto it = contagens.camaras.begin(); it != contagens.camaras.end(); ++it) {
        it->medidas = contagens.porCamara.value(it.key()).medidas(limites);
        painel.camaras.append(*it);
    }
    for (const Contagens::Grupo &g : std::as_const(contagens.porProdutor)) {
        PainelProdutor p = g.produtor;
        p.medidas = g.acumulador.medidas(limites);
        if (p.medidas.comPh >= limites.minimoLeituras)
            p.sinal = sinalDoProdutor(p.medidas.acima1, p.medidas.comPh, painel.centro());
        painel.produtores.append(p);
    }
    // A share above what chance gives for its readings first; then the highest share,
    // and among equal shares the larger count, which says more.
    std::stable_sort(painel.produtores.begin(), painel.produtores.end(),
                     [](const PainelProdutor &a, const PainelProdutor &b) {
                         if (a.sinal != b.sinal)
                             return int(a.sinal) > int(b.sinal);
                         if (a.medidas.parte1MaiorQue(b.medidas))
                             return true;
                         if (b.medidas.parte1MaiorQue(a.medidas))
                             return false;
                         if (a.medidas.comPh != b.medidas.comPh)
                             return a.medidas.comPh > b.medidas.comPh;
                         return QString::localeAwareCompare(a.nome, b.nome) < 0;
                     });

    db::Query usuario(connection);
    usuario.setSql(QStringLiteral("SELECT TRIM(USER) USUARIO, SYSDATE AGORA FROM DUAL"));
    usuario.open();
    painel.usuario = usuario.field(0).asString();
    painel.emissao = usuario.field(1).asDateTime().date();
    return painel;
}

} // namespace panel
