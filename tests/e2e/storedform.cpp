// Prints what the form resource FILE stores (see storedform.h), for the Linux end-to-end test.
//
//   storedform FILE
#include "storedform.h"

#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    std::ifstream file(argc == 2 ? argv[1] : "", std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "usage: storedform FILE\n");
        return 2;
    }
    PrintStoredForm(std::string(std::istreambuf_iterator<char>(file), {}));
    return 0;
}
