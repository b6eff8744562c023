#pragma once

#include "paragraph.h"

#include <QFont>
#include <QTextLayout>

// A stretch laid out by Qt's own text layout, as Qt's editors lay out a paragraph; the
// view draws it with that layout.
class QtParagraph : public Paragraph
{
public:
    QTextLayout Layout;

    int RowCount() const override { return Layout.lineCount(); }
    int RowStart(int row) const override { return Layout.lineAt(row).textStart(); }
    int RowEnd(int row) const override
    {
        const QTextLine line = Layout.lineAt(row);
        return line.textStart() + line.textLength();
    }
    double RowY(int row) const override { return Layout.lineAt(row).y(); }
    double RowHeight(int row) const override { return Layout.lineAt(row).height(); }
    double Height() const override { return Layout.boundingRect().height(); }
    int RowOf(int index) const override;
    double XOf(int row, int index) const override { return Layout.lineAt(row).cursorToX(index); }
    int IndexAt(int row, double x) const override { return Layout.lineAt(row).xToCursor(x); }
};

// The memo's font, and the text an input method composes with its formats.
class QtTypesetter : public Typesetter
{
public:
    void SetFont(const QFont& font) { font_ = font; }
    void SetPreedit(const QString& text, const QList<QTextLayout::FormatRange>& formats)
    {
        preedit_ = text;
        formats_ = formats;
    }
    const QString& Preedit() const { return preedit_; }

    std::unique_ptr<Paragraph> Lay(std::string_view bytes, int composedAt, double width,
                                   bool wrap) const override;

private:
    QFont font_;
    QString preedit_;
    QList<QTextLayout::FormatRange> formats_;
};
