#pragma once

#include <memory>
#include <string_view>

// A stretch of one line laid out in rows, by the system's half of the memo: Qt's text
// layout on Linux, the font's character widths on Windows. Indexes count the stretch's
// bytes (each one character of the code page), and the composed text's units after the
// place it is shown at, where the stretch holds it; x and y are pixels from the
// stretch's top left.
class Paragraph
{
public:
    virtual ~Paragraph() = default;

    virtual int RowCount() const = 0;
    // The row's first index and the index after its last character.
    virtual int RowStart(int row) const = 0;
    virtual int RowEnd(int row) const = 0;
    virtual double RowY(int row) const = 0;
    virtual double RowHeight(int row) const = 0;
    virtual double Height() const = 0;
    // The row that holds the index, or -1 past the end.
    virtual int RowOf(int index) const = 0;
    // The x of the cursor before the index, and the index nearest x, in the row.
    virtual double XOf(int row, int index) const = 0;
    virtual int IndexAt(int row, double x) const = 0;
};

// What lays out a stretch: the font, the text's width and whether rows wrap are its.
class Typesetter
{
public:
    // `composedAt` is where the text an input method composes is shown, or -1.
    virtual std::unique_ptr<Paragraph> Lay(std::string_view bytes, int composedAt, double width,
                                           bool wrap) const = 0;

protected:
    ~Typesetter() = default;
};
