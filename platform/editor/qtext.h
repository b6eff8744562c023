#pragma once

#include "ansistring.h"
#include "textstore.h"

#include <QString>
#include <string_view>

// The 8-bit text model at the edge of Qt.

// Windows-1251 text (captions, editor text) to and from what Qt shows.
QString FromAnsi(std::string_view text);
inline QString FromAnsi(const AnsiString& text)
{
    return FromAnsi(std::string_view(text));
}
AnsiString ToAnsi(const QString& text);

// A QString's UTF-16 units, as the text layer takes them.
inline std::u16string_view Utf16View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The store's [pos, pos + count), each byte its character.
QString FromStore(const TextStore& store, std::size_t pos, std::size_t count);

// File names and messages, in the file system's encoding.
QString FromSystem(const SystemString& text);
SystemString ToSystem(const QString& text);

// The characters that may enter the editor (see the code page's KeepToCodePage).
QString KeepToCodePage(const QString& text);
