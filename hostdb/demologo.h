#pragma once

#include <QByteArray>

namespace hostdb {

/// A small JPEG image (160 x 64) used as a company logo of the demo plant.
QByteArray demoJpegLogo();

} // namespace hostdb
