#pragma once

// What a key asks of the editor: every key it knows maps to one of these, on every
// system (each system's bindings are its half's: qtkeys, win32keys). What each is
// (a move, a change of the text, ...) is said by its row in the table of commands, not by
// its place here. The build stops while a command lacks its row or a case in any switch
// that dispatches commands.
enum class Command
{
    None,
    Right,
    Left,
    WordRight,
    WordLeft,
    Down,
    Up,
    PageDown,
    PageUp,
    RowStart,
    RowEnd,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
    Copy,
    SelectAll,
    Undo,
    Redo,
    Cut,
    Paste,
    Delete,
    Backspace,
    DeleteWordRight,
    DeleteWordLeft,
    Return,
    Tab,
    Type, // the key's text
    Count // not a command: how many there are, which the table's guard counts to
};

struct KeyCommand
{
    Command command = Command::None;
    bool select = false; // a move that selects
};

// Whether the command changes the text (and so has no effect when it is read-only).
bool ChangesText(Command command);
// The editor's own keys win over the window's shortcuts.
bool WinsOverShortcuts(Command command);
