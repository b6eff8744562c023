/*
 * Decides from the arguments alone whether the program should run, print a text or refuse an
 * option, and builds the texts for those answers. RequestOf walks the arguments once from the left
 * and returns at the first that settles the matter, so of --version --help the version wins.
 * TakesValue and IsQtOption keep Qt's options from being refused, and both compare names after
 * NameOf has taken the dashes off.
 */
#include "commandline.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view EndOfOptions = "--";

// Needs a non-empty argument, since at least one character is removed. -style and --style both
// give "style", so each list holds a name once.
std::string_view NameOf(std::string_view option)
{
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    return option;
}

// Qt's options that take the next argument as their value, with one dash or two.
bool TakesValue(std::string_view option)
{
    static constexpr std::string_view withValue[] = {"platform",
                                                     "platformpluginpath",
                                                     "platformtheme",
                                                     "plugin",
                                                     "qwindowgeometry",
                                                     "geometry",
                                                     "qwindowtitle",
                                                     "title",
                                                     "qwindowicon",
                                                     "icon",
                                                     "session",
                                                     "display",
                                                     "name",
                                                     "style",
                                                     "stylesheet"};
    // A plain file name such as "style" must not count as an option and swallow the argument after
    // it.
    if (!option.starts_with('-'))
        return false;
    return std::find(std::begin(withValue), std::end(withValue), NameOf(option)) !=
           std::end(withValue);
}

// Qt's other options: flags, and those whose value follows an "=" (-style=fusion).
bool IsQtOption(std::string_view option)
{
    static constexpr std::string_view flags[] = {"reverse", "nograb",      "dograb",
                                                 "sync",    "widgetcount", "testability"};
    static constexpr std::string_view withEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};
    // Dashes come off first, so --style=fusion is tested as "style=fusion" and matches the prefix
    // "style=".
    const std::string_view name = NameOf(option);
    return TakesValue(option) ||
           std::find(std::begin(flags), std::end(flags), name) != std::end(flags) ||
           std::any_of(std::begin(withEquals), std::end(withEquals),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

} // namespace

CommandLineRequest RequestOf(const std::vector<std::string>& arguments)
{
    // Starts at 1 because element 0 is the program's name; an empty list skips the loop and means
    // Run.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Must come before the last branch, which would otherwise report a bare "--" as unknown.
        if (argument == EndOfOptions)
            break;
        if (argument == "--help" || argument == "-h")
            return {CommandLineRequest::Help, {}};
        if (argument == "--version")
            return {CommandLineRequest::Version, {}};
        // Steps over the value, so in -title --help the second word is a title and no request for
        // help. With the value missing, the index just passes the end and the loop stops. Only
        // names with two dashes can be reported as unknown.
        if (TakesValue(argument))
            ++i;
        else if (argument.starts_with("--") && !IsQtOption(argument))
            return {CommandLineRequest::Unknown, argument};
    }
    return {};
}

std::string UsageText(const std::string& program)
{
    return "Usage: " + program + " [QT-OPTION]... [FILE]\n" +
           "A one-window editor for DAXO files: 8-bit text in the Windows-1251 code page.\n"
           "\n"
           "  FILE        opened at start as the open command opens it; the save dialog\n"
           "              then proposes it\n"
           "  -h, --help  print this help and exit\n"
           "  --version   print the version and exit\n"
           "  --          the next argument is FILE, even when it begins with '-'\n"
           "\n"
           "Qt's own options (-style STYLE, -platform NAME, -display DISPLAY, ...) pass\n"
           "through to Qt. See " +
           program + "(1).\n";
}

std::string VersionText(const std::string& program)
{
    // OVRESTAL_VERSION has to be a string literal, as it is joined to the line break at compile
    // time.
    return program + " " OVRESTAL_VERSION "\n";
}

std::string UnknownOptionText(const std::string& program, const std::string& option)
{
    return program + ": unknown option '" + option + "'\nTry '" + program +
           " --help' for more information.\n";
}
