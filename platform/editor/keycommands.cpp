#include "keycommands.h"

#include <iterator>

namespace {

// What a command does, one row each.
enum class Kind
{
    None, // no command
    Move, // moves the caret (and selects with Shift)
    Keep, // neither moves the caret nor changes the text
    Edit  // changes the text: refused when it is read-only
};

struct CommandRow
{
    Command command;
    Kind kind;
    bool winsOverShortcuts; // the key is the editor's, though the window has it as a shortcut
};

constexpr CommandRow Commands[] = {
    {Command::None, Kind::None, false},
    {Command::Right, Kind::Move, false},
    {Command::Left, Kind::Move, false},
    {Command::WordRight, Kind::Move, false},
    {Command::WordLeft, Kind::Move, false},
    {Command::Down, Kind::Move, false},
    {Command::Up, Kind::Move, false},
    {Command::PageDown, Kind::Move, false},
    {Command::PageUp, Kind::Move, false},
    {Command::RowStart, Kind::Move, false},
    {Command::RowEnd, Kind::Move, false},
    {Command::LineStart, Kind::Move, false},
    {Command::LineEnd, Kind::Move, false},
    {Command::TextStart, Kind::Move, false},
    {Command::TextEnd, Kind::Move, false},
    {Command::Copy, Kind::Keep, true},
    {Command::SelectAll, Kind::Keep, true},
    {Command::Undo, Kind::Edit, true},
    {Command::Redo, Kind::Edit, true},
    {Command::Cut, Kind::Edit, true},
    {Command::Paste, Kind::Edit, true},
    {Command::Delete, Kind::Edit, true},
    {Command::Backspace, Kind::Edit, true},
    {Command::DeleteWordRight, Kind::Edit, true},
    {Command::DeleteWordLeft, Kind::Edit, true},
    // Return and Tab are the window's when it has them (a default button, the focus).
    {Command::Return, Kind::Edit, false},
    {Command::Tab, Kind::Edit, false},
    {Command::Type, Kind::Edit, true},
};

constexpr const CommandRow* RowOf(Command command)
{
    for (const CommandRow& row : Commands)
        if (row.command == command)
            return &row;
    return nullptr;
}

// Every command has its row, once.
constexpr bool EachCommandOnce()
{
    for (int i = 0; i <= static_cast<int>(Command::Type); ++i) {
        int rows = 0;
        for (const CommandRow& row : Commands)
            rows += row.command == static_cast<Command>(i) ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return std::size(Commands) == static_cast<std::size_t>(Command::Type) + 1;
}
static_assert(EachCommandOnce(), "every command needs its row in Commands");

} // namespace

bool IsMove(Command command)
{
    return RowOf(command)->kind == Kind::Move;
}

bool ChangesText(Command command)
{
    return RowOf(command)->kind == Kind::Edit;
}

bool WinsOverShortcuts(Command command)
{
    return RowOf(command)->winsOverShortcuts;
}
