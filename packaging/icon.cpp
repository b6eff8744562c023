// Renders the program's icon as PNG files for the desktop icon theme. Multiples of the picture's
// size are scaled up pixel for pixel, so the small picture keeps its hard edges and its few
// colours; other sizes get each cell's share of a pixel, as the picture's outline drawing
// rendered at that size would.
#include <QImage>
#include <QString>

#include <cstdio>
#include <numeric>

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
        if (!number || size <= 0 || source.width() != source.height()) {
            std::fprintf(stderr, "%s: %s: need a square picture and a size\n", argv[0], argv[i]);
            return 2;
        }
        // Up pixel for pixel to a common multiple of both sizes, then down by whole cells.
        const int common = std::lcm(size, source.width());
        QImage image = source.convertToFormat(QImage::Format_ARGB32)
                           .scaled(common, common, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (common != size)
            image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
