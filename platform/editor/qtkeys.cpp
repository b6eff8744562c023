/*
 * Turns a key press into an editor command. CommandOf tries the platform's standard bindings
 * first, then Backspace, Return and Tab by their key codes, and last asks IsTyped whether the key
 * produces text. The first match wins, so a shortcut in the table is taken before the key could
 * count as typing. A key that fits nowhere gives a value-initialised KeyCommand.
 */
#include "qtkeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// `select` is passed on as the second member of the KeyCommand, so a movement and its selecting
// twin share one command: MoveToNextChar and SelectNextChar both give Command::Right and differ in
// this flag.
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
    // Shift is let through, since it takes part in typing capitals and symbols.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    char32_t code = text.at(0).unicode();
    // The first code point decides. The pair D83D DE00 is judged as U+1F600; a high surrogate
    // standing alone stays as it is and fails the test below. The size check keeps at(1) within
    // the text.
    if (text.at(0).isHighSurrogate() && text.size() > 1)
        code = QChar::surrogateToUcs4(text.at(0), text.at(1));
    // isPrint refuses the whole "Other" group of categories. Format characters such as the zero
    // width joiner U+200D and private use ones are let back in, while control characters such as
    // U+001B stay out.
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
    // Shift+Return is still a Return. With Ctrl or Alt the answer is Command::None, given here so
    // that the key goes no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return {modifiers & (Qt::ControlModifier | Qt::AltModifier) ? Command::None
                                                                    : Command::Return};
    // Without wantTabs a Tab falls through to IsTyped, which refuses its control character, so it
    // ends as no command.
    if (event->key() == Qt::Key_Tab && wantTabs)
        return {Command::Tab};
    if (IsTyped(event))
        return {Command::Type};
    return {};
}
