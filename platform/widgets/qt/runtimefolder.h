#pragma once

#include <string>

// Where XDG_RUNTIME_DIR is not set, Qt makes a runtime folder of its own as it starts
// ("runtime-USER" in the temporary folder) and leaves it behind. Made before Qt starts,
// this notes whether that folder is there already; at its end it removes the one Qt
// made, once nothing is left in it.
class QtRuntimeFolder
{
public:
    QtRuntimeFolder();
    ~QtRuntimeFolder();
    QtRuntimeFolder(const QtRuntimeFolder&) = delete;
    QtRuntimeFolder& operator=(const QtRuntimeFolder&) = delete;

private:
    std::string madeByQt_; // empty: none to remove
};
