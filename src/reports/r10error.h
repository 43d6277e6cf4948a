#pragma once

#include <QString>
#include <stdexcept>

namespace reports {

/// What stopped a report, as its callers must tell it apart: a value of the request,
/// nothing to report, the database, an output file, the module not ready to serve, or
/// the report itself (a definition that cannot be generated).
enum class ErrorKind { BadRequest, NoData, Database, File, NotReady, Report };

/// The report layer's own failures, with their kind and the message for the user.
class R10Error : public std::runtime_error
{
public:
    R10Error(ErrorKind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind)
    {
    }
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

/// The kind of any failure that leaves the report layer: an R10Error's own; a database
/// error is Database, an output that could not be written File, a value refused before
/// anything was read BadRequest, anything else Report. The one place that tells the
/// layers' errors apart.
ErrorKind errorKind(const std::exception &error);

} // namespace reports
