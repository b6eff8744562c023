#pragma once

#include "ansistring.h"
#include "textstore.h"

#include <QString>

// The 8-bit text model at the edge of Qt.

// Windows-1251 text (captions, editor text) to and from what Qt shows.
QString FromAnsi(const AnsiString& text);
AnsiString ToAnsi(const QString& text);

// The store's [pos, pos + count), each byte its character.
QString FromStore(const TextStore& store, std::size_t pos, std::size_t count);

// File names and messages, in the file system's encoding.
QString FromSystem(const SystemString& text);
SystemString ToSystem(const QString& text);

// The characters that may enter the editor (see the code page's KeepToCodePage).
QString KeepToCodePage(const QString& text);
