#pragma once

#include <QString>
#include <stdexcept>

namespace engine {

/// A report definition that cannot be generated (a field the pipeline lacks, a shift
/// cycle, ...). The message names the element involved.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// An output file that could not be written (no room, no permission, a failed write).
/// The message names the file and the reason.
class OutputError : public ReportError
{
public:
    using ReportError::ReportError;
};

} // namespace engine
