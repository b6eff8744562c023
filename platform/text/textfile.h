#pragma once

#include "ansistring.h"

#include <string_view>

// The reading rules of a DAXO text file: the text ends at the first zero byte; a CR
// LF pair stays, a lone CR or a lone LF becomes CR LF (so LF CR is two breaks);
// every other byte passes unchanged.
AnsiString ApplyReadingRules(std::string_view bytes);

// True when `text` already follows the reading rules (no zero byte, no lone CR or LF).
bool FollowsReadingRules(std::string_view text);
