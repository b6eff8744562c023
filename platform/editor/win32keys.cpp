/*
 * Translates a key press into an editor command by searching a table of bindings. Modifiers are
 * packed into bits and must match exactly, apart from Shift on the movement keys. Tab is handled
 * after the table because it also depends on wantTabs.
 */
#include "win32keys.h"

#include <windows.h>

namespace {

// The modifiers a binding asks for.
constexpr unsigned Plain = 0, Ctrl = 1, Shift = 2, Alt = 4;
// A flag on the binding, never part of what is held, so it is masked off before comparing.
constexpr unsigned Any = 8; // Shift or not: a move that selects with it

struct Binding
{
    unsigned key;
    unsigned held;
    Command command;
};

// In the order they are tried.
constexpr Binding Bindings[] = {
    {VK_RIGHT, Any, Command::Right},
    {VK_LEFT, Any, Command::Left},
    {VK_RIGHT, Ctrl | Any, Command::WordRight},
    {VK_LEFT, Ctrl | Any, Command::WordLeft},
    {VK_DOWN, Any, Command::Down},
    {VK_UP, Any, Command::Up},
    {VK_NEXT, Any, Command::PageDown},
    {VK_PRIOR, Any, Command::PageUp},
    {VK_HOME, Any, Command::RowStart},
    {VK_END, Any, Command::RowEnd},
    {VK_HOME, Ctrl | Any, Command::TextStart},
    {VK_END, Ctrl | Any, Command::TextEnd},
    {'C', Ctrl, Command::Copy},
    {VK_INSERT, Ctrl, Command::Copy},
    {'A', Ctrl, Command::SelectAll},
    {'Z', Ctrl, Command::Undo},
    {VK_BACK, Alt, Command::Undo},
    {'Y', Ctrl, Command::Redo},
    {'Z', Ctrl | Shift, Command::Redo},
    {'X', Ctrl, Command::Cut},
    {VK_DELETE, Shift, Command::Cut},
    {'V', Ctrl, Command::Paste},
    {VK_INSERT, Shift, Command::Paste},
    {VK_DELETE, Plain, Command::Delete},
    {VK_BACK, Plain, Command::Backspace},
    {VK_BACK, Shift, Command::Backspace},
    {VK_DELETE, Ctrl, Command::DeleteWordRight},
    {VK_BACK, Ctrl, Command::DeleteWordLeft},
    {VK_RETURN, Plain, Command::Return},
    {VK_RETURN, Shift, Command::Return},
};

} // namespace

KeyCommand CommandOf(unsigned virtualKey, bool ctrl, bool shift, bool alt, bool wantTabs)
{
    // Shift is left out here because the two kinds of binding treat it differently.
    const unsigned held = (ctrl ? Ctrl : 0) | (alt ? Alt : 0);
    for (const Binding& binding : Bindings) {
        if (binding.key != virtualKey)
            continue;
        if (binding.held & Any) {
            // Ctrl+Shift+Right: the binding holds 9, which masks to 1 and equals held, and Shift
            // is passed on in the result.
            if ((binding.held & ~Any) == held)
                return {binding.command, shift};
        } else if (binding.held == (held | (shift ? Shift : 0))) {
            // Here Shift has picked the binding, as in Shift+Delete for Cut, so it is not reported
            // again. Ctrl+Alt+C makes 5 and does not match Ctrl alone.
            return {binding.command, false};
        }
    }
    if (virtualKey == VK_TAB && wantTabs && !ctrl && !alt)
        return {Command::Tab};
    return {};
}
