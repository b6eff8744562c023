#pragma once

#include "ansistring.h"

#include <string>
#include <vector>

class TForm;

// The file named on the command line (UTF-8, the program's own name first): the first
// argument the toolkit did not take as one of its own options, made a full path by putting
// the current folder before it and otherwise kept byte for byte, as the system is to read
// it; empty when there is none. A first "--" ends the options: the argument after it is
// the file, whatever it looks like.
SystemString StartFileName(const std::vector<std::string>& arguments);

// Opens that file (or one dropped on the window) into the form as its open command does
// when the user confirms the name: the form's open dialog takes the name, and a file that exists
// replaces the text of the form's editor (a name ending in a separator is read too, and
// refused as the system refuses it). Errors are the editor's, raised as they come.
void OpenStartFile(TForm& form, const SystemString& fileName);
