/*
 * Talks to CUPS directly to describe, check and send a print job. jobOptions() turns the
 * QPrinter's choices into name and value pairs, find() settles which queue is meant,
 * checkAccepting() reads its state, and submitPdf() creates the job, streams the file into it and
 * waits for the service's answer. The two small owner classes hold what CUPS allocates, so an
 * exception on the way does not leak it. Calls go over CUPS's default connection and share its
 * last error, so an error text has to be taken before another CUPS call is made.
 */
#include "engine/printqueue.h"

#include "engine/errors.h"

#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <algorithm>
#include <cups/cups.h>

namespace engine {

namespace {

// The print engine property under which Qt keeps the printer's own options chosen in
// the dialog's properties, as name, value, name, value, ...
constexpr auto kDialogPrinterOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Used both for the check beforehand and for a refusal at job creation, so the operator reads the
// same message in either case.
OutputError notAccepting(const QString &printer)
{
    return OutputError(
        QStringLiteral("A impressora \"%1\" não está aceitando trabalhos.").arg(printer));
}

// Reads the last CUPS error at the moment of the call, so it must be built right after the call
// that failed.
OutputError serviceError(const QString &what)
{
    return OutputError(QStringLiteral("%1 (serviço de impressão: %2)")
                           .arg(what, QString::fromUtf8(cupsLastErrorString())));
}

QByteArray mediaName(const QPageSize &size)
{
    // Known sizes go by their key, such as "A4"; a custom page of 100 by 150 mm becomes
    // "Custom.100x150mm".
    if (size.id() != QPageSize::Custom)
        return size.key().toUtf8();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("Custom.%1x%2mm").arg(mm.width()).arg(mm.height()).toUtf8();
}

QByteArray sides(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation)
{
    // Automatic duplex follows the orientation: portrait turns on the long edge, landscape on the
    // short one. DuplexNone leaves the switch and ends as "one-sided".
    switch (duplex) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexAuto:
        return orientation == QPageLayout::Landscape ? "two-sided-short-edge"
                                                     : "two-sided-long-edge";
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    }
    return "one-sided";
}

// One destination as the service describes it now; freed on every path.
class Destination
{
public:
    explicit Destination(const QString &name)
    {
        // The first slash divides queue from instance: "lp/draft" gives "lp" and "draft", and
        // plain "lp" has no instance. An empty name is passed as null, which asks CUPS for the
        // default destination.
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QByteArray queue = (slash < 0 ? name : name.left(slash)).toUtf8();
        const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();
        m_dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.isEmpty() ? nullptr : queue.constData(),
                                  instance.isEmpty() ? nullptr : instance.constData());
    }
    ~Destination()
    {
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;

    const cups_dest_t *get() const { return m_dest; }
    // Needs a destination that was found, so callers test get() first. An option the service did
    // not report comes back as an empty string and matches none of the values compared against.
    QString option(const char *name) const
    {
        return QString::fromUtf8(cupsGetOption(name, m_dest->num_options, m_dest->options));
    }

private:
    cups_dest_t *m_dest = nullptr;
};

// No answer from the service at all: "the printer does not exist" or "no default
// printer" would send the operator looking for the wrong fault.
void checkServiceAnswers()
{
    // The connection is only a probe, given up after 10000 ms and closed at once; the later calls
    // use the default connection.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http)
        throw OutputError(
            QStringLiteral("O serviço de impressão (CUPS) não está em execução ou não responde "
                           "em \"%1\" (%2).")
                .arg(QString::fromUtf8(cupsServer()), QString::fromUtf8(cupsLastErrorString())));
    httpClose(http);
}

// The options as the service's calls take them; freed on every path.
class CupsOptions
{
public:
    explicit CupsOptions(const JobOptions &options)
    {
        // A name given twice keeps its last value, as the dialog's own options come last.
        for (const auto &[name, value] : options)
            m_count = cupsAddOption(name.constData(), value.constData(), m_count, &m_options);
    }
    ~CupsOptions() { cupsFreeOptions(m_count, m_options); }
    CupsOptions(const CupsOptions &) = delete;
    CupsOptions &operator=(const CupsOptions &) = delete;

    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    // cupsAddOption() starts a new array from a zero count and a null pointer, then returns the
    // new count and updates the pointer.
    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

} // namespace

JobOptions jobOptions(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    JobOptions options;
    options.append({"media", mediaName(layout.pageSize())});
    // The document's pages already have the layout's orientation; said to the service,
    // it lays them on the paper turned once, not again.
    options.append({"orientation-requested",
                    QByteArray(layout.orientation() == QPageLayout::Landscape ? "4" : "3")});
    if (printer.copyCount() > 1) {
        options.append({"copies", QByteArray::number(printer.copyCount())});
        options.append(
            {"multiple-document-handling",
             QByteArray(printer.collateCopies() ? "separate-documents-collated-copies"
                                                : "separate-documents-uncollated-copies")});
    }
    options.append({"sides", sides(printer.duplex(), layout.orientation())});
    // A flat list, so it is read two at a time; with five entries, two pairs are added and the
    // last name, lacking a value, is dropped. These must stay last to override the options above.
    const QStringList own = printer.printEngine()->property(kDialogPrinterOptions).toStringList();
    for (qsizetype i = 0; i + 1 < own.size(); i += 2)
        options.append({own[i].toUtf8(), own[i + 1].toUtf8()});
    return options;
}

PrintQueue PrintQueue::find(const QString &name)
{
    // Comes before the lookup, because a null destination alone would not tell a missing printer
    // from a silent service.
    checkServiceAnswers();
    const Destination dest(name);
    if (!dest.get()) {
        if (name.isEmpty())
            throw serviceError(QStringLiteral("Nenhuma impressora padrão definida."));
        throw serviceError(QStringLiteral("A impressora \"%1\" não existe.").arg(name));
    }
    // The name is rebuilt from what CUPS returned, so an empty request becomes the actual default
    // printer's name and later calls keep to that queue.
    QString found = QString::fromUtf8(dest.get()->name);
    if (dest.get()->instance)
        found += QLatin1Char('/') + QString::fromUtf8(dest.get()->instance);
    return PrintQueue(found);
}

void PrintQueue::checkAccepting() const
{
    // Asks again instead of keeping the result of find(), so the state is the one at this call.
    const Destination dest(m_name);
    if (!dest.get())
        throw serviceError(QStringLiteral("A impressora \"%1\" não existe.").arg(m_name));
    // IPP printer-state 5 is "stopped".
    if (dest.option("printer-state") == QLatin1String("5"))
        throw OutputError(QStringLiteral("A impressora \"%1\" está parada.").arg(m_name));
    if (dest.option("printer-is-accepting-jobs") == QLatin1String("false"))
        throw notAccepting(m_name);
}

int PrintQueue::submitPdf(const QString &fileName, const QString &title,
                          const JobOptions &options) const
{
    // Opened before the job is created, so an unreadable file leaves no job to cancel.
    QFile document(fileName);
    if (!document.open(QIODevice::ReadOnly))
        throw OutputError(QStringLiteral("Não foi possível ler o documento a imprimir \"%1\": %2")
                              .arg(fileName, document.errorString()));
    // The service takes the queue's name without the instance, whose options are the
    // dialog's already.
    const QByteArray queue = m_name.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray name = title.toUtf8();
    const CupsOptions cupsOptions(options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(),
                                  cupsOptions.count(), cupsOptions.options());
    if (job == 0) {
        // The queue can stop accepting between checkAccepting() and this call, so the refusal is
        // recognised here too.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            throw notAccepting(m_name);
        throw serviceError(
            QStringLiteral("O serviço de impressão recusou o trabalho \"%1\" para a impressora "
                           "\"%2\".")
                .arg(title, m_name));
    }
    const auto failed = [&](const QString &why) {
        // The error is built before the cancel, which is itself a CUPS call and could replace the
        // last error text.
        const OutputError error = serviceError(
            QStringLiteral("O envio do trabalho \"%1\" à impressora \"%2\" falhou: %3.")
                .arg(title, m_name, why));
        // Nothing half sent is left to print.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return error;
    };
    // The final argument, 1, marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        throw failed(QStringLiteral("o documento não foi aceito"));
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 read = 0;
    // A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes; the next read returns 0 and
    // ends the loop.
    while ((read = document.read(buffer.data(), buffer.size())) > 0) {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.constData(), size_t(read)) !=
            HTTP_STATUS_CONTINUE) {
            // Ends the open document request before failed() sends its cancel over the same
            // connection.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
            throw failed(QStringLiteral("a transferência foi interrompida"));
        }
    }
    // A read error also ends the loop, with -1; without this test a truncated document would be
    // finished as if whole.
    if (read < 0) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        throw failed(document.errorString());
    }
    // Sending every byte is not enough: the service gives its verdict on the document only here.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK)
        throw failed(QStringLiteral("o serviço não confirmou o documento"));
    return job;
}

} // namespace engine
