#pragma once

// Qt reaches for the session bus (the screen reader's bridge asks it for the
// accessibility bus). Where there is none, the D-Bus library would start one through
// dbus-launch, which writes under HOME and keeps running after the program has ended.
// Called before Qt starts, this tells the library that there is no session bus, so it
// starts none; a session bus that is there is used as before.
void StartNoSessionBus();
