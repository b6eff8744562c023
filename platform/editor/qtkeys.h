#pragma once

#include "keycommands.h"

class QKeyEvent;

// The command of a key, in the platform's key bindings. Tab is one only when the
// editor takes tabs.
KeyCommand CommandOf(const QKeyEvent* event, bool wantTabs);
