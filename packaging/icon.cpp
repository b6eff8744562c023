// Renders the program's icon as PNG files for the desktop icon theme, at the sizes the
// window's icon carries too.
#include "iconscale.h"

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ICON.xpm SIZE=OUT.png...\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read the icon %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString request = QString::fromLocal8Bit(argv[i]);
        const qsizetype split = request.indexOf('=');
        const QString path = request.mid(split + 1);
        bool number = false;
        const int size = split > 0 ? request.left(split).toInt(&number) : 0;
        const QImage image = number ? IconAtSize(source, size) : QImage();
        if (image.isNull()) {
            std::fprintf(stderr, "%s: %s: need a square icon and a size\n", argv[0], argv[i]);
            return 2;
        }
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
