#pragma once

#include <QImage>

// The program's small picture at another size. Multiples of its size are scaled up pixel
// for pixel, so it keeps its hard edges and its few colours; other sizes give each cell
// its share of a pixel, as the picture's outline drawing would render there. A null image
// for a picture that is not square or a size below one.
QImage IconAtSize(const QImage& picture, int size);

// A picture of the program's own resources, which are XPM. Read as that alone: left to
// guess, Qt loads every image plugin to ask it first.
QImage ReadXpm(const QString& path);
