#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QPrinter;

namespace engine {

/// What a print job asks of the printer besides its document, as IPP job attributes
/// ("media" "A4", "orientation-requested" "4", "copies" "2", ...).
using JobOptions = QList<QPair<QByteArray, QByteArray>>;

/// The job attributes of what the print dialog chose on `printer`: the paper, the
/// orientation, copies and their collation, the sides, and the printer's own options
/// set in the dialog's properties.
JobOptions jobOptions(const QPrinter &printer);

/// A printer of the system's print service (CUPS), asked directly where Qt's print
/// support does not tell: whether it is stopped or refusing jobs, and whether a job
/// sent to it was accepted. Its failures are OutputError: the report is right, the
/// output cannot be made.
class PrintQueue
{
public:
    /// The named printer ("name" or "name/instance"), or the default one for an empty
    /// name. Throws OutputError when there is no such printer or the service does not
    /// answer.
    static PrintQueue find(const QString &name);

    QString name() const { return m_name; }

    /// Throws when the printer is stopped or does not accept jobs.
    void checkAccepting() const;

    /// Sends the PDF file as one job of format application/pdf, named `title`, and
    /// returns the job's id once the service has taken the whole document. A job the
    /// service refuses, or a transfer that fails half way, throws OutputError and leaves
    /// no job behind.
    int submitPdf(const QString &fileName, const QString &title, const JobOptions &options) const;

private:
    explicit PrintQueue(const QString &name) : m_name(name) {}
    QString m_name;
};

} // namespace engine
