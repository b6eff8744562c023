// Writes the program's icon as a scalable drawing for the desktop's icon theme: each run of
// one colour in a row of the picture a rectangle, so that it renders back to the picture at
// its own size and keeps its hard edges at any other.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON.xpm OUT.svg\n", argv[0]);
        return 2;
    }
    const QImage picture =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read the icon %s\n", argv[0], argv[1]);
        return 1;
    }
    // The runs of each colour, colours in the order they first appear.
    QList<QRgb> colours;
    QMap<QRgb, QString> runs;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width();) {
            const QRgb colour = picture.pixel(x, y);
            int end = x + 1;
            while (end < picture.width() && picture.pixel(end, y) == colour)
                ++end;
            if (qAlpha(colour) != 0) {
                if (!runs.contains(colour))
                    colours.append(colour);
                runs[colour] += QString("M%1 %2h%3v1h-%3z").arg(x).arg(y).arg(end - x);
            }
            x = end;
        }

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                 picture.width(), picture.height(), picture.width(), picture.height());
    for (const QRgb colour : colours) {
        const QString opacity = qAlpha(colour) == 255
                                    ? QString()
                                    : QString(" fill-opacity=\"%1\"").arg(qAlpha(colour) / 255.0);
        std::fprintf(out, "  <path fill=\"%s\"%s d=\"%s\"/>\n",
                     qPrintable(QColor(colour).name(QColor::HexRgb)), qPrintable(opacity),
                     qPrintable(runs[colour]));
    }
    std::fprintf(out, "</svg>\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
