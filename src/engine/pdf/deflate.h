#pragma once

#include <QByteArray>

namespace engine::pdf {

/// The zlib stream (RFC 1950) of @p data for a FlateDecode stream. libdeflate at level 6
/// makes page content as small as zlib's level 6 in a third of the time; level 1 would save
/// a few per cent of the writing time for files a quarter larger.
QByteArray deflate(const QByteArray &data);

} // namespace engine::pdf
