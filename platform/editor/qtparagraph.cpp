/*
 * Lays out a stretch of text with QTextLayout and tells which row an index falls in. Lay sets
 * text, font, preedit and options before the rows are made, because they decide where rows break.
 */
#include "qtparagraph.h"

#include "qtext.h"

#include <QTextOption>

int QtParagraph::RowOf(int index) const
{
    // An index outside the layout gives -1, which TextLayout takes as the last row.
    const QTextLine line = Layout.lineForTextPosition(index);
    return line.isValid() ? line.lineNumber() : -1;
}

std::unique_ptr<Paragraph> QtTypesetter::Lay(std::string_view bytes, int composedAt, double width,
                                             bool wrap) const
{
    auto laid = std::make_unique<QtParagraph>();
    QTextLayout& layout = laid->Layout;
    layout.setText(FromAnsi(bytes));
    layout.setFont(font_);
    if (composedAt >= 0) {
        layout.setPreeditArea(composedAt, preedit_);
        QList<QTextLayout::FormatRange> formats = formats_;
        // Formats count from the preedit's start, the layout from the stretch's: a range at 2
        // composed at 10 moves to 12. The copy keeps formats_ relative for the next call.
        for (QTextLayout::FormatRange& range : formats)
            range.start += composedAt;
        layout.setFormats(formats);
    }
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(80);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(wrap ? width : qreal(1 << 24));
        // QTextLayout does not stack its lines itself, so y carries the bottom of the rows so far.
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
    return laid;
}
