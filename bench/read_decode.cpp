// The least any editor of these files does before it can show one: read the file,
// apply the reading rules, and decode every byte to a display character. Prints the
// time it is done.
#include "benchutil.h"
#include "codepage.h"
#include "textfile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string bytes = bench::PlainRead(argv[1]);
    if (!FollowsReadingRules(bytes))
        bytes = ApplyReadingRules(bytes);
    std::u16string shown(bytes.size(), u'\0');
    AnsiToUtf16(bytes, shown.data());
    std::printf("%lld\n%zu\n", bench::MonotonicNs(), shown.size());
    std::fflush(stdout);
    std::_Exit(0);
}
