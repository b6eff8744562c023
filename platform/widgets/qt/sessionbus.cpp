#include "sessionbus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's bus the D-Bus library takes when no address is given:
// $XDG_RUNTIME_DIR/bus, a socket of this user's.
bool UserBusExists()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat status = {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 &&
           S_ISSOCK(status.st_mode) && status.st_uid == ::getuid();
}

} // namespace

void StartNoSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if ((address && *address) || UserBusExists())
        return;
    // An address of no transport the library knows: connecting fails at once, and with
    // an address given it never falls back to starting a bus.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
