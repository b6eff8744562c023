#include "qtext.h"

#include "codepage.h"

#include <QFile>

QString FromAnsi(const AnsiString& text)
{
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(result.data());
    for (unsigned char byte : text)
        *out++ = Cp1251::ToUnicode(byte);
    return result;
}

AnsiString ToAnsi(const QString& text)
{
    AnsiString result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        int byte = Cp1251::FromUnicode(ch.unicode());
        result += byte < 0 ? Cp1251::Replacement : static_cast<char>(byte);
    }
    return result;
}

QString FromStore(const TextStore& store, std::size_t pos, std::size_t count)
{
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    store.ForEach(pos, count, [&out](std::string_view bytes) {
        for (unsigned char byte : bytes)
            *out++ = Cp1251::ToUnicode(byte);
    });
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
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t code = ch.unicode();
        const bool lineBreak = code == u'\n' || code == u'\r' || code == QChar::ParagraphSeparator;
        if (lineBreak || (code != 0 && Cp1251::FromUnicode(code) >= 0)) {
            result += ch;
            continue;
        }
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        result += QLatin1Char(Cp1251::Replacement);
    }
    return result;
}
