#pragma once

#include <string>
#include <vector>

// What the command line asks for before any window: the usage, the version, or neither
// (the program runs, with the file it names if any).
enum class CommandLineRequest
{
    Run,
    Help,
    Version
};

// The arguments as the system passed them, the program's name first. The values of Qt's
// own options are not the program's; "--" ends the options.
CommandLineRequest RequestOf(const std::vector<std::string>& arguments);

// The texts --help and --version print, each ending in a line break.
std::string UsageText(const std::string& program);
std::string VersionText(const std::string& program);
