#pragma once

#include <string>
#include <vector>

// What the command line asks for before any window: the usage, the version, an error for
// a long option that neither the program nor Qt knows, or none of them (the program runs,
// with the file it names if any).
struct CommandLineRequest
{
    enum Kind
    {
        Run,
        Help,
        Version,
        Unknown
    };
    Kind kind = Run;
    std::string option; // the unknown option, as given
};

// The arguments as the system passed them, the program's name first. Qt's own options
// (with one dash or two) and their values are not the program's; "--" ends the options.
CommandLineRequest RequestOf(const std::vector<std::string>& arguments);

// The texts --help and --version print, each ending in a line break.
std::string UsageText(const std::string& program);
std::string VersionText(const std::string& program);
// What an unknown option prints to standard error, as GNU programs say it.
std::string UnknownOptionText(const std::string& program, const std::string& option);
