#pragma once

#include "reports/r10pdfrun.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace batch {

/// The values a typing error makes, checked against the plant before an archive folder
/// exists, so that a typo is an error and not a month of "sem aberturas" or of "erro":
/// every line must be one of `offered` (the lines the user may report on), every
/// habilitation, lot, chamber and age a value the plant has. Throws
/// std::invalid_argument naming each one it does not have.
void checkArchiveFilters(db::Connection &connection, const QList<double> &lines,
                         const QList<double> &offered, const reports::R10PdfRequest &filters);

/// Which database a connection reaches, as the archive's index records it: the file of
/// an embedded plant, or the "host=… port=… dbname=…" of a server's connection text
/// without anything else it may hold (a password).
QString databaseLabel(const QString &server);

} // namespace batch
