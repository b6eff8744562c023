#pragma once

#include "keycommands.h"

// The command of a key on Windows, by its virtual-key code and the modifiers held, in the
// system's own bindings (those of its edit controls). Tab is one only when the editor takes
// tabs; a character typed comes as its character, not as a key.
KeyCommand CommandOf(unsigned virtualKey, bool ctrl, bool shift, bool alt, bool wantTabs);
