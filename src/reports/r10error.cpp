/*
 * Sorts a caught exception by dynamic type into an ErrorKind: a report failure keeps the kind it
 * carries, and a type matched by no test falls back to Report.
 */
#include "reports/r10error.h"

#include "db/errors.h"
#include "engine/errors.h"

namespace reports {

ErrorKind errorKind(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const R10Error *>(&error))
        return own->kind();
    if (dynamic_cast<const db::DatabaseError *>(&error))
        return ErrorKind::Database;
    if (dynamic_cast<const engine::OutputError *>(&error))
        return ErrorKind::File;
    if (dynamic_cast<const std::invalid_argument *>(&error))
        return ErrorKind::BadRequest;
    return ErrorKind::Report;
}

} // namespace reports
