#pragma once

#include "panel/painel.h"

#include <QObject>
#include <QString>
#include <memory>

class QThread;

namespace db {
class Connection;
}

namespace panel {

/// Reads panels on a thread of its own, so that the window that asked goes on painting
/// and can cancel. Each read opens a session of its own, as the given connection's user
/// and on its company, writes its lists there and closes it at the end: the caller's
/// session (a report being paged, say) is not touched. One read at a time: a new one
/// cancels the one under way, and only the last one's outcome is told.
class LeitorDoPainel : public QObject
{
    Q_OBJECT
public:
    explicit LeitorDoPainel(QObject *parent = nullptr);
    /// Cancels the read under way and waits for its thread.
    ~LeitorDoPainel() override;

    /// Starts reading. `principal` is read here, on the caller's thread (its company),
    /// and not kept.
    void ler(db::Connection &principal, const PainelPedido &pedido, const PainelLimites &limites);
    /// Stops the read under way: its statement is interrupted on the server and cancelado()
    /// is told; nothing else is.
    void cancelar();
    /// Cancels and waits until the read's thread has ended (its session closed).
    void encerrar();
    bool lendo() const;

signals:
    /// What is being read, for a progress line.
    void progresso(const QString &texto);
    void lido(std::shared_ptr<const panel::Painel> painel);
    /// The read failed: the message for the user.
    void recusado(const QString &mensagem);
    void cancelado();

private:
    struct Estado;
    void terminar(quint64 geracao);

    std::shared_ptr<Estado> m_estado;
    QThread *m_thread = nullptr;
    quint64 m_geracao = 0;
};

} // namespace panel
