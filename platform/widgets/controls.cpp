/*
 * The portable part of a control: it stores bounds, caption and name, and passes changes on to the
 * peer or to the hooks. Values are stored first, because PlaceWidget and ShowCaption take no
 * arguments and read them back.
 */
#include "controls.h"

#include "formresource.h"

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() = default;

void TControl::SetPeer(PeerPointer peer)
{
    peer_ = std::move(peer);
}

void TControl::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    ShowCaption();
}

void TControl::SetName(const SystemString& name)
{
    TComponent::SetName(name);
    // The name may come before the peer; it is then only stored.
    if (peer_)
        NamePeer(*peer_, name);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    PlaceWidget();
}

bool TControl::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    // Each side comes alone and keeps the other three: Height 25, then Left 8, places the control
    // at (0, 0, 0, 25), then (8, 0, 0, 25).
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

bool TWinControl::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name != "TabOrder")
        return TControl::ReadProperty(name, value, reader);
    tabOrder_ = reader.Int(value);
    return true;
}
