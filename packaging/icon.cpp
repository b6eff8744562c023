// Renders the program's icon as PNG files for the desktop icon theme. Larger sizes are scaled up
// pixel for pixel, so the small picture keeps its hard edges and its few colours.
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
        if (!number || size <= 0 || size % source.width() != 0 || size % source.height() != 0) {
            std::fprintf(stderr, "%s: %s: size must be a multiple of %dx%d\n", argv[0], argv[i],
                         source.width(), source.height());
            return 2;
        }
        const QImage image = source.convertToFormat(QImage::Format_ARGB32)
                                 .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
