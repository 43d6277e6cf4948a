#include "panel/leitorpainel.h"

#include "db/connection.h"
#include "db/query.h"

#include <QThread>
#include <atomic>
#include <mutex>

namespace panel {

namespace {

// Thrown inside the read's thread where it notices it was cancelled.
struct LeituraCancelada
{
};

} // namespace

// What the read's thread and the reader share.
struct LeitorDoPainel::Estado
{
    std::atomic<bool> cancelado{false};
    std::mutex mutex;
    std::shared_ptr<db::StatementInterrupter> interruptor; ///< of the session reading now

    void checar() const
    {
        if (cancelado.load())
            throw LeituraCancelada{};
    }
    void interromper()
    {
        cancelado.store(true);
        const std::lock_guard lock(mutex);
        if (interruptor)
            interruptor->interrupt();
    }
    void usar(std::shared_ptr<db::StatementInterrupter> novo)
    {
        const std::lock_guard lock(mutex);
        interruptor = std::move(novo);
        // A cancel that came while the session opened stops its first statement.
        if (interruptor && cancelado.load())
            interruptor->interrupt();
    }
};

LeitorDoPainel::LeitorDoPainel(QObject *parent) : QObject(parent) {}

LeitorDoPainel::~LeitorDoPainel()
{
    encerrar();
}

bool LeitorDoPainel::lendo() const
{
    return m_thread != nullptr && m_estado && !m_estado->cancelado.load();
}

void LeitorDoPainel::cancelar()
{
    if (m_estado)
        m_estado->interromper();
}

void LeitorDoPainel::encerrar()
{
    cancelar();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void LeitorDoPainel::ler(db::Connection &principal, const PainelPedido &pedido,
                         const PainelLimites &limites)
{
    encerrar();
    const quint64 geracao = ++m_geracao;
    // The company the caller's session works for: the host may have changed it since the
    // session opened, and the lines offered depend on it.
    QVariant empresa;
    {
        db::Query q(principal);
        q.setSql(QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA EMPRESA FROM DUAL"));
        q.open();
        if (!q.eof() && !q.field(0).isNull())
            empresa = q.field(0).asFloat();
    }
    auto modelo = std::make_shared<db::Connection>(QStringLiteral("PainelConnection"));
    modelo->copySettingsFrom(principal);
    auto estado = std::make_shared<Estado>();
    m_estado = estado;

    // Every outcome reaches this object on its own thread, and only if no newer read began.
    const auto contar = [this, geracao](auto &&aviso) {
        QMetaObject::invokeMethod(
            this,
            [this, geracao, aviso = std::forward<decltype(aviso)>(aviso)] {
                if (geracao == m_geracao)
                    aviso();
            },
            Qt::QueuedConnection);
    };

    m_thread = QThread::create([=, this] {
        try {
            estado->checar();
            db::Connection conexao(QStringLiteral("PainelConnection"));
            conexao.copySettingsFrom(*modelo);
            conexao.open();
            estado->usar(conexao.interrupter());
            estado->checar();
            if (empresa.isValid()) {
                db::Query q(conexao);
                q.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
                q.param(QStringLiteral("empresa")).setFloat(empresa.toDouble());
                q.execute();
            }
            auto painel = std::make_shared<const Painel>(
                lerPainel(conexao, pedido, limites, [&](const QString &texto) {
                    estado->checar();
                    contar([this, texto] { emit progresso(texto); });
                }));
            estado->usar(nullptr);
            conexao.close();
            estado->checar();
            contar([this, painel] {
                terminar(m_geracao);
                emit lido(painel);
            });
        } catch (const LeituraCancelada &) {
            estado->usar(nullptr);
            contar([this] {
                terminar(m_geracao);
                emit cancelado();
            });
        } catch (const std::exception &e) {
            estado->usar(nullptr);
            // An interrupted statement fails with the backend's own words: a cancel.
            const bool foiCancelado = estado->cancelado.load();
            const QString mensagem = QString::fromUtf8(e.what());
            contar([this, foiCancelado, mensagem] {
                terminar(m_geracao);
                if (foiCancelado)
                    emit cancelado();
                else
                    emit recusado(mensagem);
            });
        }
    });
    m_thread->start();
}

void LeitorDoPainel::terminar(quint64 geracao)
{
    // The thread has posted its last word; it ends at once.
    if (geracao == m_geracao && m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

} // namespace panel
