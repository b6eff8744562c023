#pragma once

#include "controls.h"
#include "formclass.h"
#include "property.h"

#include <string_view>

// A top-level window. Its bounds are the outer frame; its client area scrolls when
// the window is made smaller than its controls, which never move or grow.
class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    // Builds the form from the resource named after its class ("TFORM1" for TForm1).
    void Load(const TFormClass& formClass);
    void Load(const TFormClass& formClass, std::string_view resource, std::string resourceName);

    void Show();
    void Close();

    TCaption Caption{this};

    int PixelsPerInch() const { return pixelsPerInch_; }
    int TextHeight() const { return textHeight_; }

    // The first control in tab order, which takes the focus when the form is shown.
    TWinControl* FirstTabStop() const;
    // The controls that take the focus, in tab order.
    std::vector<TWinControl*> TabStops() const;

    // Controls without a font of their own take the form's.
    void SetFont(const TFont& font) override;
    void ChildBoundsChanged() override;
    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;
    void Loaded() override;

protected:
    void PlaceWidget() override;
    void ShowCaption() override;

private:
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
};

// The form a control sits on, if any.
TForm* ParentForm(const TControl* control);
