#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

/// Server drivers of the tests' own under the names "QOCI" and "QODBC" (Qt's Oracle and
/// ODBC drivers are not installed here). Each claims the features its real namesake
/// claims, so Qt prepares statements for it exactly as for the real one, and records
/// what reaches it: the text handed to the driver's prepare() and the values bound at
/// each execution. A query answers with the record and rows set here.
namespace serverdriver {

struct Execution
{
    QString prepared;   ///< the text as the driver received it
    QVariantList bound; ///< the values in the driver's slots, in order
};

struct Recorder
{
    QList<Execution> executions;
    QSqlRecord record;         ///< the columns every query reports
    QList<QVariantList> rows;  ///< the rows every query returns
    QString failExecutionWith; ///< when set, every execution fails with this text

    void reset() { *this = Recorder(); }
};

/// The one recorder the drivers write to.
Recorder &recorder();

/// Registers "QOCI" and "QODBC" once per process.
void registerDrivers();

} // namespace serverdriver
