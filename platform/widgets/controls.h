#pragma once

#include "classes.h"

#include <QPointer>
#include <QWidget>

class TWinControl;

// A font as a form resource stores it: a negative height is the character height in
// pixels, a positive one the cell height.
struct TFont
{
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    QFont ToQFont() const;
};

// A visual component: one Qt widget, placed at client coordinates of its parent.
class TControl : public TComponent
{
public:
    explicit TControl(TComponent* Owner);
    ~TControl() override;

    QWidget* Widget() const { return widget_; }
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    void SetFont(const TFont& font);

    void SetName(const SystemString& name) override;
    bool ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader) override;

protected:
    // The widget this control shows itself as; the control deletes it unless Qt
    // already has (with its parent window).
    void SetWidget(QWidget* widget);
    // Puts the widget where the bounds say.
    virtual void PlaceWidget();

private:
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// A control that can hold the keyboard focus.
class TWinControl : public TControl
{
public:
    using TControl::TControl;

    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabOrder_ >= 0; }
    void SetFocus();

    // The widget children are placed in.
    virtual QWidget* ClientWidget() const { return Widget(); }
    // A child moved or grew.
    virtual void ChildBoundsChanged() {}

    bool ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader) override;

private:
    int tabOrder_ = -1;
};
