#pragma once

#include <QString>
#include <stdexcept>

/// What every layer throws: the kind of the failure is decided where it happens and
/// travels with it as a value, so the edge (the exports, the host) maps it to a status
/// without guessing from a C++ type.
namespace common {

enum class FailureKind {
    BadRequest, ///< a value of the request (option, filter, period, setting) is wrong
    NotGranted, ///< the value exists but the user may not use it (a line of another company)
    NoData,     ///< nothing passes the filters; nothing was written
    Database,   ///< the database refused the connection or a statement, or is gone
    Output,     ///< an output (file, folder, printer) could not be written, or not soundly
    NotReady,   ///< the module cannot serve the call (no GUI application, after LibExit)
    Divergent,  ///< archive files found changed since their run were moved aside
    Internal,   ///< a fault of the module itself (a report definition that cannot be made)
};

class Failure : public std::runtime_error
{
public:
    Failure(FailureKind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    FailureKind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    FailureKind m_kind;
    QString m_message;
};

/// The kind of anything caught at an edge: ours carry it; an exception of a library
/// (std::bad_alloc, a Qt or standard-library failure) is a fault of the module.
inline FailureKind kindOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->kind();
    return FailureKind::Internal;
}

/// The one text for a value that should be a whole number and is not.
inline QString notAnIntegerText(const QString &value)
{
    return QStringLiteral("'%1' não é um número inteiro válido").arg(value);
}

/// A value typed or given as a whole number that is not one (a memo line, a page field,
/// a filter of a batch request): a bad request, naming the value.
class NotAnInteger : public Failure
{
public:
    explicit NotAnInteger(const QString &value)
        : Failure(FailureKind::BadRequest, notAnIntegerText(value)), m_value(value)
    {
    }
    QString value() const { return m_value; }

private:
    QString m_value;
};

} // namespace common
