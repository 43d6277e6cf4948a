#pragma once

#include <QByteArray>

namespace engine::pdf {

/// The zlib stream (RFC 1950) of @p data for a FlateDecode stream, at the level the writer
/// uses for every stream: 1 compresses page content nearly as small as 6 in far less time.
QByteArray deflate(const QByteArray &data);

} // namespace engine::pdf
