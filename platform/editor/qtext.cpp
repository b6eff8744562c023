/*
 * Converts between 8-bit text, file system strings and Qt's UTF-16, each result owning its own
 * copy.
 */
#include "qtext.h"

#include "codepage.h"

#include <QFile>

QString FromAnsi(std::string_view text)
{
    // One unit per byte, so the buffer is sized beforehand and filled in place.
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    AnsiToUtf16(text, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

AnsiString ToAnsi(const QString& text)
{
    return Utf16ToAnsi(Utf16View(text));
}

QString FromStore(const TextStore& store, std::size_t pos, std::size_t count)
{
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    // Each piece is written where the last ended; units no piece covers would stay uninitialized.
    store.ForEach(pos, count, [&out](std::string_view bytes) { out = AnsiToUtf16(bytes, out); });
    return text;
}

QString FromSystem(const SystemString& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

SystemString ToSystem(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString KeepToCodePage(const QString& text)
{
    const std::u16string kept = KeepToCodePage(Utf16View(text));
    // This constructor copies the units, so the result outlives kept.
    return QString(reinterpret_cast<const QChar*>(kept.data()),
                   static_cast<qsizetype>(kept.size()));
}
