/*
 * Breaks a paragraph into rows by adding up character widths, and maps between byte indexes and x
 * positions. The constructor fills starts_ with the first byte of each row, and the other methods
 * find their row's range there. Nothing but the row starts is stored: x is summed again from the
 * row start on each call, since a tab's width depends on where it begins.
 */
#include "widthparagraph.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t';
}

} // namespace

std::unique_ptr<Paragraph> WidthTypesetter::Lay(std::string_view bytes, int, double width,
                                                bool wrap) const
{
    // The paragraph keeps a reference to metrics_, so it must not outlive this typesetter.
    return std::make_unique<WidthParagraph>(bytes, metrics_, width, wrap);
}

WidthParagraph::WidthParagraph(std::string_view bytes, const WidthTypesetter::Metrics& metrics,
                               double width, bool wrap)
    : bytes_(bytes), metrics_(metrics), starts_{0}
{
    const int size = static_cast<int>(bytes_.size());
    double x = 0;
    int rowStart = 0, lastBreak = 0;
    for (int i = 0; i < size; ++i) {
        const char ch = bytes_[static_cast<std::size_t>(i)];
        if (!IsSpace(ch) && i > rowStart && IsSpace(bytes_[static_cast<std::size_t>(i - 1)]))
            lastBreak = i;
        const double w = WidthAt(i, x);
        if (wrap && !IsSpace(ch) && i > rowStart && x + w > width) {
            // With "ab cd", widths of 10 and a row of 45, d would end at 50, so the new row starts
            // at c, index 3. Without a break in this row it starts at i, and i > rowStart then
            // lets that character stay however wide it is.
            rowStart = lastBreak > rowStart ? lastBreak : i;
            starts_.push_back(rowStart);
            x = 0;
            for (int k = rowStart; k < i; ++k)
                x += WidthAt(k, x);
            i -= 1; // measured again on the new row, where a tab is another width
            continue;
        }
        x += w;
    }
}

double WidthParagraph::WidthAt(int index, double x) const
{
    const auto byte = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(index)]);
    // At x 100 with a distance of 80 the tab is 60 wide; at exactly 80 it is a full 80.
    if (byte == '\t')
        return metrics_.tabDistance - std::fmod(x, metrics_.tabDistance);
    return metrics_.widths[byte];
}

int WidthParagraph::RowEnd(int row) const
{
    return row + 1 < RowCount() ? starts_[static_cast<std::size_t>(row + 1)]
                                : static_cast<int>(bytes_.size());
}

int WidthParagraph::RowOf(int index) const
{
    if (index < 0 || index > static_cast<int>(bytes_.size()))
        return -1;
    // With starts_ {0, 3}, index 2 gives row 0 and index 3 gives row 1: a boundary belongs to the
    // later row.
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), index) -
                            starts_.begin()) -
           1;
}

double WidthParagraph::XOf(int row, int index) const
{
    double x = 0;
    const int end = std::min(index, RowEnd(row));
    for (int i = RowStart(row); i < end; ++i)
        x += WidthAt(i, x);
    return x;
}

int WidthParagraph::IndexAt(int row, double x) const
{
    double at = 0;
    const int end = RowEnd(row);
    for (int i = RowStart(row); i < end; ++i) {
        const double w = WidthAt(i, at);
        // Left of a character's middle gives the place before it, otherwise the search goes on to
        // the next.
        if (x < at + w / 2)
            return i;
        at += w;
    }
    return end;
}
