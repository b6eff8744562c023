#include "controls.h"

#include "formresource.h"
#include "qtext.h"

#include <QJsonValue>

QFont TFont::ToQFont() const
{
    QFont font(FromAnsi(Name));
    // A family the system lacks falls back to its sans-serif face at the same height.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(Height < 0 ? -Height : Height);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    return font;
}

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl()
{
    delete widget_.data();
}

void TControl::SetWidget(QWidget* widget)
{
    widget_ = widget;
}

void TControl::SetName(const SystemString& name)
{
    TComponent::SetName(name);
    if (widget_)
        widget_->setObjectName(FromSystem(name));
}

void TControl::SetParent(TWinControl* parent)
{
    parent_ = parent;
    widget_->setParent(parent ? parent->ClientWidget() : nullptr);
    widget_->show();
    PlaceWidget();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    PlaceWidget();
}

void TControl::PlaceWidget()
{
    widget_->setGeometry(left_, top_, width_, height_);
    if (parent_)
        parent_->ChildBoundsChanged();
}

void TControl::SetFont(const TFont& font)
{
    widget_->setFont(font.ToQFont());
}

bool TControl::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "Left")
        SetBounds(reader.Int(value), top_, width_, height_);
    else if (name == "Top")
        SetBounds(left_, reader.Int(value), width_, height_);
    else if (name == "Width")
        SetBounds(left_, top_, reader.Int(value), height_);
    else if (name == "Height")
        SetBounds(left_, top_, width_, reader.Int(value));
    else if (name == "Font")
        SetFont(reader.Font(value));
    else
        return TComponent::ReadProperty(name, value, reader);
    return true;
}

void TWinControl::SetFocus()
{
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name != "TabOrder")
        return TControl::ReadProperty(name, value, reader);
    tabOrder_ = reader.Int(value);
    return true;
}
