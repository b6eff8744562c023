#include "iconscale.h"

#include <QImageReader>
#include <numeric>

QImage IconAtSize(const QImage& picture, int size)
{
    if (picture.isNull() || picture.width() != picture.height() || size < 1)
        return {};
    // Up pixel for pixel to a common multiple of both sizes, then down by whole cells.
    const int common = std::lcm(size, picture.width());
    QImage image = picture.convertToFormat(QImage::Format_ARGB32)
                       .scaled(common, common, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (common != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage ReadXpm(const QString& path)
{
    QImageReader reader(path, "XPM");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
