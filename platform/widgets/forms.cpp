/*
 * Builds a form from its resource and answers questions about its controls. Loading by class looks
 * up the resource text and hands it to the second overload, where a reader works on the form;
 * ReadProperty takes the form's own properties and leaves other names to the base class. The tab
 * order is worked out afresh from the components at each call, so no list has to be kept in step
 * with them.
 */
#include "forms.h"

#include "exceptions.h"
#include "formresource.h"

#include <algorithm>
#include <cctype>

void TForm::Load(const TFormClass& formClass)
{
    std::string resourceName = formClass.ClassName;
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(resourceName.begin(), resourceName.end(), resourceName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::optional<std::string> resource = ReadFormResource(resourceName);
    if (!resource)
        throw EResourceError("Resource " + resourceName + " not found");
    Load(formClass, *resource, resourceName);
}

void TForm::Load(const TFormClass& formClass, std::string_view resource, std::string resourceName)
{
    TReader(std::move(resourceName), *this, formClass).Read(resource);
}

std::vector<TWinControl*> TForm::TabStops() const
{
    std::vector<TWinControl*> stops;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TWinControl*>(Components(i));
            control && control->TabStop())
            stops.push_back(control);
    // Stable, so controls with equal TabOrder keep their component order: A=1, B=0, C=0 gives B,
    // C, A.
    std::stable_sort(stops.begin(), stops.end(),
                     [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
    return stops;
}

TWinControl* TForm::FirstTabStop() const
{
    const auto stops = TabStops();
    return stops.empty() ? nullptr : stops.front();
}

bool TForm::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name == "Caption")
        SetCaption(reader.Text(value));
    else if (name == "Color")
        reader.Choice(value, {"clBtnFace"}); // the client area is drawn in it already
    else if (name == "PixelsPerInch")
        pixelsPerInch_ = reader.Int(value);
    else if (name == "TextHeight")
        textHeight_ = reader.Int(value);
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

TForm* ParentForm(const TControl* control)
{
    // The walk starts at the parent, so a form passed in is not its own answer; the nearest
    // enclosing form wins. The control must not be null.
    for (TControl* parent = control->Parent(); parent; parent = parent->Parent())
        if (auto* form = dynamic_cast<TForm*>(parent))
            return form;
    return nullptr;
}
