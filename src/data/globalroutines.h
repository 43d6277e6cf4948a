#pragma once

#include "data/variant.h"

#include <QDateTime>
#include <QImage>
#include <optional>

// Shared database routines. Each runs on Global_Library->DBXConnection through a query
// of its own, released before it returns, also on error.

/// The database server's current date and time (SYSDATE), as the server gives it.
QDateTime GetDataHoraServidor();

/// The current company's logo when its LOGOTIPO holds a BMP file; none otherwise (no
/// row, null, other image formats, any error), without a word to anyone.
std::optional<QImage> GetLogotipoEmpresa();

/// Deletes the rows of the list-filter table under `Chave` (none is fine).
void ClearClausulaIn(qint32 Chave);

/// Adds one value under `Chave` to the list-filter table, in NUMERO, DATA or CARACTER by
/// the value's exact type. Any other type throws std::runtime_error "Tipo de dado
/// inválido!" before the database is reached.
void AddClausulaIn(qint32 Chave, const data::Variant &Dados);

namespace data {

/// True when `bytes` start like a Windows bitmap file ("BM").
bool looksLikeBmp(const QByteArray &bytes);

} // namespace data
