/*
 * Decodes a picture with the named decoder; failure gives a null image.
 */
#include "images.h"

#include <QImageReader>

QImage ReadImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
