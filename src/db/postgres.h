#pragma once

#include <QString>

class QSqlDatabase;

namespace db::postgres {

/// Sets up a QPSQL database from the connection's "Database" text: a libpq connection
/// string ("host=127.0.0.1 port=5433 dbname=plant") or a bare database name. The user
/// name is upper-cased, as Oracle reads an unquoted user name; a connect timeout applies
/// unless the text names one.
void configure(QSqlDatabase &database, const QString &connInfo, const QString &userName,
               const QString &password);

/// The message a failed logon reports: Oracle's ORA-01017 for a wrong password or an
/// unknown user (the server does not tell the two apart either), else the server's own.
QString logonMessage(const QString &serverMessage);

/// Whether a statement's error says that the server connection is gone (server shut
/// down or restarted, connection broken), rather than that the statement failed.
bool connectionFailure(const QString &message, const QString &sqlState);

/// A column name as Oracle reports it: an unquoted name comes back from the server in
/// lower case and is reported in upper case; a quoted name with capitals stays as it is.
QString columnName(const QString &serverName);

} // namespace db::postgres
