/*
 * Decodes picture bytes; a failed load also discards the previous picture.
 */
#include "engine/shapes.h"

namespace engine {

bool Image::loadData(const QByteArray &data)
{
    m_image = QImage::fromData(data);
    return !m_image.isNull();
}

} // namespace engine
