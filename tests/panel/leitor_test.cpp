// The panel read on a thread of its own, as the window reads it: the same panel as read
// on the caller's session, the caller's session left alone, and a cancel that stops the
// statement running on the file or the server.
#include "panelplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "panel/leitorpainel.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <future>
#include <thread>

namespace {

using panel::LeitorDoPainel;
using panel::Painel;

// What a reader told, in order.
struct Desfecho
{
    explicit Desfecho(LeitorDoPainel &leitor)
    {
        ligacoes << QObject::connect(&leitor, &LeitorDoPainel::progresso, &leitor,
                                     [this](const QString &t) { etapas << t; });
        ligacoes << QObject::connect(&leitor, &LeitorDoPainel::lido, &leitor,
                                     [this](std::shared_ptr<const Painel> p) {
                                         painel = std::move(p);
                                         ++finais;
                                     });
        ligacoes << QObject::connect(&leitor, &LeitorDoPainel::recusado, &leitor,
                                     [this](const QString &m) {
                                         recusa = m;
                                         ++finais;
                                     });
        ligacoes << QObject::connect(&leitor, &LeitorDoPainel::cancelado, &leitor, [this] {
            cancelado = true;
            ++finais;
        });
    }
    ~Desfecho()
    {
        for (const QMetaObject::Connection &c : std::as_const(ligacoes))
            QObject::disconnect(c);
    }
    bool esperar() const
    {
        return QTest::qWaitFor([this] { return finais > 0; }, 30000);
    }
    QStringList etapas;
    std::shared_ptr<const Painel> painel;
    QString recusa;
    bool cancelado = false;
    int finais = 0;
    QList<QMetaObject::Connection> ligacoes;
};

panel::PainelPedido doisDias()
{
    panel::PainelPedido pedido;
    pedido.inicio = QDate(2024, 5, 6);
    pedido.fim = QDate(2024, 5, 7);
    return pedido;
}

QStringList porDia(const Painel &p)
{
    QStringList v;
    for (const panel::PainelDia &d : p.dias)
        v << d.data.toString(Qt::ISODate) + u' ' + QString::number(d.medidas.lidas) + u'/' +
                 QString::number(d.medidas.acima1);
    return v;
}

QStringList porProdutor(const Painel &p)
{
    QStringList v;
    for (const panel::PainelProdutor &x : p.produtores)
        v << x.identidade + u' ' + QString::number(x.medidas.lidas);
    return v;
}

class PanelReader : public HandMadePlantSuite
{
protected:
    db::Connection &conexao() { return *s_plant->library->DBXConnection; }
};

TEST_F(PanelReader, ReadsInASessionOfItsOwnWhatTheCallersSessionReads)
{
    const Painel esperado = panel::lerPainel(conexao(), doisDias(), {});
    const quint64 sessao = conexao().session();

    LeitorDoPainel leitor;
    Desfecho d(leitor);
    leitor.ler(conexao(), doisDias(), {});
    EXPECT_TRUE(leitor.lendo());
    ASSERT_TRUE(d.esperar());
    ASSERT_TRUE(d.painel) << d.recusa.toStdString();
    EXPECT_EQ(d.finais, 1);
    EXPECT_FALSE(leitor.lendo());
    EXPECT_EQ(d.painel->total.lidas, esperado.total.lidas);
    EXPECT_EQ(porDia(*d.painel), porDia(esperado));
    EXPECT_EQ(porProdutor(*d.painel), porProdutor(esperado));
    EXPECT_EQ(d.painel->linhas, esperado.linhas);
    EXPECT_EQ(d.painel->usuario, esperado.usuario);
    EXPECT_TRUE(d.etapas.contains(QStringLiteral("Lendo as meias carcaças do período...")))
        << d.etapas.join(u'|').toStdString();
    // The caller's session is the one it had: its lists and snapshot are its own.
    EXPECT_EQ(conexao().session(), sessao);

    // A refusal comes back as the message for the user.
    panel::PainelPedido vazio = doisDias();
    vazio.inicio = vazio.fim = QDate(2024, 6, 1);
    Desfecho nada(leitor);
    leitor.ler(conexao(), vazio, {});
    ASSERT_TRUE(nada.esperar());
    EXPECT_TRUE(nada.recusa.startsWith(QStringLiteral("Nenhuma meia carcaça lida")))
        << nada.recusa.toStdString();
}

TEST_F(PanelReader, ACancelIsToldOnceAndTheNextReadGoesOn)
{
    LeitorDoPainel leitor;
    {
        Desfecho d(leitor);
        leitor.ler(conexao(), doisDias(), {});
        leitor.cancelar();
        ASSERT_TRUE(d.esperar());
        EXPECT_TRUE(d.cancelado);
        EXPECT_FALSE(d.painel);
        // Nothing more comes of it.
        QTest::qWait(50);
        EXPECT_EQ(d.finais, 1);
    }
    // A read started while another is under way replaces it: only the last is told.
    Desfecho d(leitor);
    leitor.ler(conexao(), doisDias(), {});
    leitor.ler(conexao(), doisDias(), {});
    ASSERT_TRUE(d.esperar());
    QTest::qWait(50);
    EXPECT_EQ(d.finais, 1);
    ASSERT_TRUE(d.painel) << d.recusa.toStdString();
    EXPECT_GT(d.painel->total.lidas, 0);
}

// The statement itself stops, on the file (sqlite3_interrupt) and on the server (a cancel
// request): a long year read does not run on after the user cancelled it.
TEST_F(PanelReader, AnInterruptStopsTheStatementRunningInAnotherThread)
{
    db::Connection modelo;
    modelo.copySettingsFrom(conexao());
    const QString longa =
        conexao().isPostgres()
            ? QStringLiteral("SELECT pg_sleep(120)")
            // Billions of rows out of a few: long enough for any machine.
            : QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM A, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM B, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM C, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM D, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM E, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM F, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM G, "
                             "KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM H");
    std::promise<std::shared_ptr<db::StatementInterrupter>> pronto;
    QString erro;
    bool executou = true;
    std::thread leitura([&] {
        db::Connection c(QStringLiteral("InterruptTest"));
        c.copySettingsFrom(modelo);
        try {
            c.open();
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
            pronto.set_value(nullptr);
            return;
        }
        pronto.set_value(c.interrupter());
        {
            QSqlQuery q(c.database());
            executou = q.exec(longa);
            erro = q.lastError().text();
        }
        c.close();
    });
    const auto interruptor = pronto.get_future().get();
    ASSERT_TRUE(interruptor) << erro.toStdString();
    QElapsedTimer relogio;
    relogio.start();
    // The statement may not have begun yet: asked again until the thread ends, for at
    // most 20 s.
    std::future<void> fim = std::async(std::launch::async, [&] { leitura.join(); });
    while (fim.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready &&
           relogio.elapsed() < 20000)
        interruptor->interrupt();
    if (fim.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        ADD_FAILURE() << "the statement ran on after 20 s of interrupts";
        std::quick_exit(1); // a thread still in the statement cannot be joined
    }
    EXPECT_FALSE(executou);
    // The backend's own word for a statement stopped on request.
    EXPECT_TRUE(erro.contains(QLatin1String("interrupt")) ||
                erro.contains(QLatin1String("canceling statement")))
        << erro.toStdString();
    EXPECT_GE(relogio.elapsed(), 100) << "the statement should have run until interrupted";
    // Once its session closed, the interrupter does nothing (and does not crash).
    interruptor->interrupt();
    EXPECT_FALSE(modelo.connected());
}

} // namespace
