/*
 * Reads a file's extended attributes into a map, first listing the names, then fetching each
 * value.
 */
#include "attributes.h"

#include <QFile>
#include <sys/xattr.h>

QMap<QByteArray, QByteArray> Attributes(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(65536, '\0');
    const ssize_t size = ::llistxattr(file.constData(), names.data(), names.size());
    // A failed listing and a file without attributes both give an empty map.
    if (size <= 0)
        return attributes;
    for (const QByteArray& name : names.left(size).split('\0')) {
        // Each name ends in a zero byte, so the split leaves an empty last part.
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t n =
            ::lgetxattr(file.constData(), name.constData(), value.data(), value.size());
        attributes.insert(name, n < 0 ? QByteArray("<unreadable>") : value.left(n));
    }
    return attributes;
}
