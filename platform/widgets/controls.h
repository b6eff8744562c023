#pragma once

#include "classes.h"
#include "property.h"

#include <memory>

class TWinControl;
// The system's side of a control (its widget or window), defined by each half.
class ControlPeer;

// Frees a peer; each half defines it beside its peer's type, so that what is portable of a
// control holds its peer without knowing what it is. A peer made with make_unique in a
// half is handed over as it is.
struct PeerDeleter
{
    PeerDeleter() = default;
    PeerDeleter(std::default_delete<ControlPeer>) {}
    void operator()(ControlPeer* peer) const;
};
using PeerPointer = std::unique_ptr<ControlPeer, PeerDeleter>;
// Gives the peer's widget the control's name (Qt's object name); each half's.
void NamePeer(ControlPeer& peer, const SystemString& name);

// A font as a form resource stores it: a negative height is the character height in
// pixels, a positive one the cell height.
struct TFont
{
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// A visual component: one window of the system, placed at client coordinates of its
// parent.
class TControl : public TComponent
{
public:
    explicit TControl(TComponent* Owner);
    ~TControl() override;

    ControlPeer* Peer() const { return peer_.get(); }
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    virtual void SetFont(const TFont& font);

    // The text the control shows (a label's, a button's, a form's title); a class that
    // shows one publishes it as its Caption.
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    void SetName(const SystemString& name) override;
    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

protected:
    // The window this control shows itself as, made by the control's half.
    void SetPeer(PeerPointer peer);
    // Puts the window where the bounds say.
    virtual void PlaceWidget();
    // Shows a new caption; each half's, for each class that has one.
    virtual void ShowCaption() {}

private:
    PeerPointer peer_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    AnsiString caption_;
};

// `Label1->Caption = "..."` for the controls that publish their caption.
using TCaption = Property<TControl, AnsiString, &TControl::GetCaption, &TControl::SetCaption>;

// A control that can hold the keyboard focus.
class TWinControl : public TControl
{
public:
    using TControl::TControl;

    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabOrder_ >= 0; }
    void SetFocus();

    // A child moved or grew.
    virtual void ChildBoundsChanged() {}

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

private:
    int tabOrder_ = -1;
};
