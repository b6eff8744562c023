#pragma once

#include <QImage>

// A picture of the program's own resources, read as the given format alone (left to
// guess, Qt loads every image plugin to ask it first).
QImage ReadImage(const QString& path, const char* format);
