#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader sees of a MemoEditor: its text, caret and selection, counted in
// characters with each CR LF as one line break; given to QAccessible as a factory.
QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object);
