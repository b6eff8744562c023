#include "messages.h"

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Lowers the letter that starts at text[i] in place and returns the index after it.
// Only ASCII and the Cyrillic capitals U+0400-U+042F and U+0490 change; any other
// sequence, valid or not, is left as it is.
std::size_t LowerAt(SystemString& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 'A' && lead <= 'Z') {
        text[i] = static_cast<char>(lead - 'A' + 'a');
        return i + 1;
    }
    if (lead < 0x80 || i + 1 == text.size() || !IsContinuation(text[i + 1]))
        return i + 1;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xD0) {
        // U+0400-U+043F: D0 80-BF.
        if (second >= 0x80 && second <= 0x8F) { // Ѐ-Џ -> ѐ-џ, U+0450-U+045F: D1 90-9F
            text[i] = static_cast<char>(0xD1);
            text[i + 1] = static_cast<char>(second + 0x10);
        } else if (second >= 0x90 && second <= 0x9F) { // А-П -> а-п: D0 B0-BF
            text[i + 1] = static_cast<char>(second + 0x20);
        } else if (second >= 0xA0 && second <= 0xAF) { // Р-Я -> р-я: D1 80-8F
            text[i] = static_cast<char>(0xD1);
            text[i + 1] = static_cast<char>(second - 0x20);
        }
    } else if (lead == 0xD2 && second == 0x90) { // Ґ -> ґ
        text[i + 1] = static_cast<char>(0x91);
    }
    return i + 2;
}

} // namespace

SystemString ErrorBoxText(std::string_view message)
{
    SystemString text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

SystemString ApplicationTitle(std::string_view programFileName)
{
    // The name may come with its folder (argv[0]); a period in the folder does not
    // end the name.
    if (const auto slash = programFileName.rfind('/'); slash != std::string_view::npos)
        programFileName.remove_prefix(slash + 1);
    SystemString title(programFileName.substr(0, programFileName.find('.')));
    if (title.empty())
        return title;

    // The first character, however many bytes it takes, stays as it is.
    std::size_t i = 1;
    while (i < title.size() && IsContinuation(title[i]))
        ++i;
    while (i < title.size())
        i = LowerAt(title, i);
    return title;
}
