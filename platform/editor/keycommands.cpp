#include "keycommands.h"

#include <QKeyEvent>
#include <QKeySequence>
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

struct Binding
{
    QKeySequence::StandardKey key;
    Command command;
    bool select;
};

// In the order they are tried: a key bound to two of them takes the first.
constexpr Binding Bindings[] = {
    {QKeySequence::MoveToNextChar, Command::Right, false},
    {QKeySequence::SelectNextChar, Command::Right, true},
    {QKeySequence::MoveToPreviousChar, Command::Left, false},
    {QKeySequence::SelectPreviousChar, Command::Left, true},
    {QKeySequence::MoveToNextWord, Command::WordRight, false},
    {QKeySequence::SelectNextWord, Command::WordRight, true},
    {QKeySequence::MoveToPreviousWord, Command::WordLeft, false},
    {QKeySequence::SelectPreviousWord, Command::WordLeft, true},
    {QKeySequence::MoveToNextLine, Command::Down, false},
    {QKeySequence::SelectNextLine, Command::Down, true},
    {QKeySequence::MoveToPreviousLine, Command::Up, false},
    {QKeySequence::SelectPreviousLine, Command::Up, true},
    {QKeySequence::MoveToNextPage, Command::PageDown, false},
    {QKeySequence::SelectNextPage, Command::PageDown, true},
    {QKeySequence::MoveToPreviousPage, Command::PageUp, false},
    {QKeySequence::SelectPreviousPage, Command::PageUp, true},
    {QKeySequence::MoveToStartOfLine, Command::RowStart, false},
    {QKeySequence::SelectStartOfLine, Command::RowStart, true},
    {QKeySequence::MoveToEndOfLine, Command::RowEnd, false},
    {QKeySequence::SelectEndOfLine, Command::RowEnd, true},
    {QKeySequence::MoveToStartOfBlock, Command::LineStart, false},
    {QKeySequence::SelectStartOfBlock, Command::LineStart, true},
    {QKeySequence::MoveToEndOfBlock, Command::LineEnd, false},
    {QKeySequence::SelectEndOfBlock, Command::LineEnd, true},
    {QKeySequence::MoveToStartOfDocument, Command::TextStart, false},
    {QKeySequence::SelectStartOfDocument, Command::TextStart, true},
    {QKeySequence::MoveToEndOfDocument, Command::TextEnd, false},
    {QKeySequence::SelectEndOfDocument, Command::TextEnd, true},
    {QKeySequence::Copy, Command::Copy, false},
    {QKeySequence::SelectAll, Command::SelectAll, false},
    {QKeySequence::Undo, Command::Undo, false},
    {QKeySequence::Redo, Command::Redo, false},
    {QKeySequence::Cut, Command::Cut, false},
    {QKeySequence::Paste, Command::Paste, false},
    {QKeySequence::Delete, Command::Delete, false},
    {QKeySequence::Backspace, Command::Backspace, false},
    {QKeySequence::DeleteEndOfWord, Command::DeleteWordRight, false},
    {QKeySequence::DeleteStartOfWord, Command::DeleteWordLeft, false},
};

// A key that types its text: a printable character (surrogate pairs too), without
// Ctrl or Alt.
bool IsTyped(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    char32_t code = text.at(0).unicode();
    if (text.at(0).isHighSurrogate() && text.size() > 1)
        code = QChar::surrogateToUcs4(text.at(0), text.at(1));
    return QChar::isPrint(code) || QChar::category(code) == QChar::Other_Format ||
           QChar::category(code) == QChar::Other_PrivateUse;
}

} // namespace

KeyCommand CommandOf(const QKeyEvent* event, bool wantTabs)
{
    for (const Binding& binding : Bindings)
        if (event->matches(binding.key))
            return {binding.command, binding.select};
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift+Backspace as Backspace, as in Qt's own editors.
    if (event->key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier))
        return {Command::Backspace};
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return {modifiers & (Qt::ControlModifier | Qt::AltModifier) ? Command::None
                                                                    : Command::Return};
    if (event->key() == Qt::Key_Tab && wantTabs)
        return {Command::Tab};
    if (IsTyped(event))
        return {Command::Type};
    return {};
}

bool IsMove(Command command)
{
    return RowOf(command).effect == Effect::MovesCaret;
}

bool ChangesText(Command command)
{
    return RowOf(command).effect == Effect::ChangesText;
}

bool WinsOverShortcuts(Command command)
{
    return RowOf(command).winsOverShortcuts;
}
