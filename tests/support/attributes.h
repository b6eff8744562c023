#pragma once

// What decides who may use a file besides its mode: the extended attributes, the
// access control list (system.posix_acl_access) among them, as the kernel stores them.

#include <QByteArray>
#include <QMap>
#include <QString>

// Every extended attribute of the file (links not followed), by name.
QMap<QByteArray, QByteArray> Attributes(const QString& path);
