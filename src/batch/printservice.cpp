/*
 * Finds a CUPS print queue, checks that it can take work and confirms that a submitted job reached
 * it. Finding a queue first makes sure the service answers, so that a missing printer is not
 * confused with a stopped service. To confirm a job, the caller takes lastJobId before submitting
 * and hands it to checkJobAccepted afterwards. Failures are thrown as engine::OutputError.
 */
#include "batch/printservice.h"

#include "engine/errors.h"

#include <cups/cups.h>
#include <stdexcept>

namespace batch {

namespace {

engine::OutputError serviceError(const QString &what)
{
    return engine::OutputError(QStringLiteral("%1 (serviço de impressão: %2)")
                                   .arg(what, QString::fromUtf8(cupsLastErrorString())));
}

// One destination as the service describes it now; freed on every path.
class Destination
{
public:
    // A null name asks CUPS for the default destination. The temporary UTF-8 bytes live until the
    // call returns.
    explicit Destination(const QString &name)
        : m_dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT,
                                  name.isEmpty() ? nullptr : name.toUtf8().constData(), nullptr))
    {
    }
    ~Destination()
    {
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    // A copy would free the same destination twice.
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;

    const cups_dest_t *get() const { return m_dest; }
    QString option(const char *name) const
    {
        // Needs a destination that was found, so callers test get() first. An option the service
        // does not report comes back as an empty string.
        return QString::fromUtf8(cupsGetOption(name, m_dest->num_options, m_dest->options));
    }

private:
    cups_dest_t *m_dest;
};

// No answer from the service at all: "the printer does not exist" or "no default
// printer" would send the operator looking for the wrong fault.
void checkServiceAnswers()
{
    // Gives up connecting after 10000 milliseconds.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http)
        throw engine::OutputError(
            QStringLiteral("O serviço de impressão (CUPS) não está em execução ou não responde "
                           "em \"%1\" (%2).")
                .arg(QString::fromUtf8(cupsServer()), QString::fromUtf8(cupsLastErrorString())));
    httpClose(http);
}

} // namespace

PrintQueue PrintQueue::find(const QString &name)
{
    checkServiceAnswers();
    const Destination dest(name);
    if (!dest.get()) {
        if (name.isEmpty())
            throw serviceError(QStringLiteral("Nenhuma impressora padrão definida."));
        throw serviceError(QStringLiteral("A impressora \"%1\" não existe.").arg(name));
    }
    // Keeps the name the service reports, so a queue found as the default is afterwards addressed
    // by its own name.
    return PrintQueue(QString::fromUtf8(dest.get()->name));
}

void PrintQueue::checkAccepting() const
{
    // Asked again on each call, since the queue may have been stopped or removed after it was
    // found.
    const Destination dest(m_name);
    if (!dest.get())
        throw serviceError(QStringLiteral("A impressora \"%1\" não existe.").arg(m_name));
    // IPP printer-state 5 is "stopped".
    if (dest.option("printer-state") == QLatin1String("5"))
        throw engine::OutputError(QStringLiteral("A impressora \"%1\" está parada.").arg(m_name));
    if (dest.option("printer-is-accepting-jobs") == QLatin1String("false"))
        throw engine::OutputError(
            QStringLiteral("A impressora \"%1\" não está aceitando trabalhos.").arg(m_name));
}

int PrintQueue::lastJobId() const
{
    cups_job_t *jobs = nullptr;
    // Covers the jobs of all users, finished ones included, so a job that prints at once is still
    // seen.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    // Stays 0 when the queue has no jobs or the list cannot be had.
    int last = 0;
    for (int i = 0; i < count; ++i)
        last = std::max(last, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return last;
}

void PrintQueue::checkJobAccepted(int before, const QString &title) const
{
    // With 41 before, a last job of 42 passes and 41 throws.
    if (lastJobId() <= before) {
        throw serviceError(
            QStringLiteral(
                "O serviço de impressão não aceitou o trabalho \"%1\" para a impressora \"%2\".")
                .arg(title, m_name));
    }
}

} // namespace batch
