#pragma once

#include <QString>
#include <cstddef>

class MemoEditor;
class QAccessibleInterface;
class QObject;

// What a screen reader sees of a MemoEditor: its text, caret and selection, counted in
// characters with each CR LF as one line break; given to QAccessible as a factory.
QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object);

// What a screen reader is told as the memo changes; nothing while none listens.
void TellCaretMoved(MemoEditor* editor);
// A change of [pos, pos + removed): noted before it, told after it.
struct TextChangeNote
{
    bool told = false;
    int charPos = 0;
    QString oldText;
};
TextChangeNote NoteTextChange(const MemoEditor& editor, std::size_t pos, std::size_t removed);
void TellTextChanged(MemoEditor* editor, const TextChangeNote& note, std::size_t pos,
                     std::size_t inserted);
// The whole text is new.
void TellTextReplaced(MemoEditor* editor);
