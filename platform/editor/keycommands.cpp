#include "keycommands.h"

#include <iterator>

namespace {

// What a command does, one row each.
enum class Effect
{
    None,       // no command
    MovesCaret, // and selects with Shift
    KeepsText,  // neither moves the caret nor changes the text
    ChangesText // refused when it is read-only
};

struct CommandRow
{
    Command command;
    Effect effect;
    bool winsOverShortcuts; // the key is the editor's, though the window has it as a shortcut
};

constexpr CommandRow Commands[] = {
    {Command::None, Effect::None, false},
    {Command::Right, Effect::MovesCaret, false},
    {Command::Left, Effect::MovesCaret, false},
    {Command::WordRight, Effect::MovesCaret, false},
    {Command::WordLeft, Effect::MovesCaret, false},
    {Command::Down, Effect::MovesCaret, false},
    {Command::Up, Effect::MovesCaret, false},
    {Command::PageDown, Effect::MovesCaret, false},
    {Command::PageUp, Effect::MovesCaret, false},
    {Command::RowStart, Effect::MovesCaret, false},
    {Command::RowEnd, Effect::MovesCaret, false},
    {Command::LineStart, Effect::MovesCaret, false},
    {Command::LineEnd, Effect::MovesCaret, false},
    {Command::TextStart, Effect::MovesCaret, false},
    {Command::TextEnd, Effect::MovesCaret, false},
    {Command::Copy, Effect::KeepsText, true},
    {Command::SelectAll, Effect::KeepsText, true},
    {Command::Undo, Effect::ChangesText, true},
    {Command::Redo, Effect::ChangesText, true},
    {Command::Cut, Effect::ChangesText, true},
    {Command::Paste, Effect::ChangesText, true},
    {Command::Delete, Effect::ChangesText, true},
    {Command::Backspace, Effect::ChangesText, true},
    {Command::DeleteWordRight, Effect::ChangesText, true},
    {Command::DeleteWordLeft, Effect::ChangesText, true},
    // Return and Tab are the window's when it has them (a default button, the focus).
    {Command::Return, Effect::ChangesText, false},
    {Command::Tab, Effect::ChangesText, false},
    {Command::Type, Effect::ChangesText, true},
};

// Every command has its row, in the order of the enum, so that a command is its row's
// index.
constexpr bool EachCommandInOrder()
{
    if (std::size(Commands) != static_cast<std::size_t>(Command::Count))
        return false;
    for (std::size_t i = 0; i < std::size(Commands); ++i)
        if (Commands[i].command != static_cast<Command>(i))
            return false;
    return true;
}
static_assert(EachCommandInOrder(), "every command needs its row in Commands, in order");

constexpr const CommandRow& RowOf(Command command)
{
    return Commands[static_cast<std::size_t>(command)];
}

} // namespace

bool ChangesText(Command command)
{
    return RowOf(command).effect == Effect::ChangesText;
}

bool WinsOverShortcuts(Command command)
{
    return RowOf(command).winsOverShortcuts;
}
