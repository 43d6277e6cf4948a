#pragma once

#include "common/failure.h"

#include <QString>

namespace engine {

/// A report definition that cannot be generated (a field the pipeline lacks, a shift
/// cycle, ...). The message names the element involved.
class ReportError : public common::Failure
{
public:
    explicit ReportError(const QString &message)
        : common::Failure(common::FailureKind::Internal, message)
    {
    }

protected:
    ReportError(common::FailureKind kind, const QString &message) : common::Failure(kind, message)
    {
    }
};

/// An output file that could not be written (no room, no permission, a failed write), or
/// that would not be sound (no usable font). The message names the file and the reason.
class OutputError : public ReportError
{
public:
    explicit OutputError(const QString &message) : ReportError(common::FailureKind::Output, message)
    {
    }
};

/// The user stopped long work (the preview's last page, printing) from its progress
/// window. Not an error, so on purpose no std::exception: a handler that records
/// failures lets it through, and whoever started the work takes it back.
struct Cancelled
{
};

} // namespace engine
