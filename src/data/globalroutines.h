#pragma once

#include "data/variant.h"

#include <QDateTime>
#include <QImage>
#include <optional>

namespace db {
class Connection;
}

// Shared database routines. Each runs through a query of its own, released before it
// returns, also on error: on the connection given, or on Global_Library->DBXConnection
// for the forms of the module that have no other.

/// The database server's current date and time (SYSDATE), as the server gives it.
QDateTime GetDataHoraServidor();

/// The current company's logo when its LOGOTIPO holds a BMP file; none otherwise (no
/// row, null, other image formats, any error), without a word to anyone.
std::optional<QImage> GetLogotipoEmpresa();
std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection);

/// Deletes the rows of the list-filter table under `Chave` (none is fine).
void ClearClausulaIn(qint32 Chave);
void ClearClausulaIn(db::Connection &connection, qint32 Chave);

/// Adds one value under `Chave` to the list-filter table, in NUMERO, DATA or CARACTER by
/// the value's exact type. Any other type throws std::runtime_error "Tipo de dado
/// inválido!" before the database is reached.
void AddClausulaIn(qint32 Chave, const data::Variant &Dados);
void AddClausulaIn(db::Connection &connection, qint32 Chave, const data::Variant &Dados);

namespace data {

/// True when `bytes` start like a Windows bitmap file ("BM").
bool looksLikeBmp(const QByteArray &bytes);

} // namespace data
