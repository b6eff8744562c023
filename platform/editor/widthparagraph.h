#pragma once

#include "paragraph.h"

#include <array>
#include <vector>

// Rows laid out from the width of each character of the code page in the font, as a
// system edit control lays them out: a row wraps after a space or a tab (the spaces at
// its end hang past the edge), or at the character that does not fit when a word is wider
// than the row; a tab goes on to the next multiple of the tab distance.
class WidthTypesetter : public Typesetter
{
public:
    struct Metrics
    {
        std::array<double, 256> widths{}; // by byte
        double rowHeight = 1;
        double tabDistance = 80;
    };

    void SetMetrics(const Metrics& metrics) { metrics_ = metrics; }
    const Metrics& GetMetrics() const { return metrics_; }

    std::unique_ptr<Paragraph> Lay(std::string_view bytes, int composedAt, double width,
                                   bool wrap) const override;

private:
    Metrics metrics_;
};

class WidthParagraph : public Paragraph
{
public:
    WidthParagraph(std::string_view bytes, const WidthTypesetter::Metrics& metrics, double width,
                   bool wrap);

    int RowCount() const override { return static_cast<int>(starts_.size()); }
    int RowStart(int row) const override { return starts_[static_cast<std::size_t>(row)]; }
    int RowEnd(int row) const override;
    double RowY(int row) const override { return row * metrics_.rowHeight; }
    double RowHeight(int) const override { return metrics_.rowHeight; }
    double Height() const override { return RowCount() * metrics_.rowHeight; }
    int RowOf(int index) const override;
    double XOf(int row, int index) const override;
    int IndexAt(int row, double x) const override;

    // The bytes, for the view to draw.
    const std::string& Bytes() const { return bytes_; }
    // The width of the character at `index` when it starts at x.
    double WidthAt(int index, double x) const;

private:
    std::string bytes_;
    const WidthTypesetter::Metrics& metrics_;
    std::vector<int> starts_;
};
