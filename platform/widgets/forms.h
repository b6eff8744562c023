#pragma once

#include "controls.h"
#include "property.h"

#include <QApplication>
#include <QScrollArea>
#include <QTranslator>
#include <exception>
#include <memory>

class TForm;

// What a form class makes known to its resource, by name: the fields that receive
// its components and the methods its events may be wired to.
struct TFormClass
{
    struct Field
    {
        const char* Name;
        std::function<bool(TForm&, TComponent*)> Bind; // false: the component's class is wrong
    };
    struct Method
    {
        const char* Name;
        std::function<TNotifyEvent(TForm&)> Bind;
    };

    const char* ClassName;
    std::vector<Field> Fields;
    std::vector<Method> Methods;
};

template <class Form, class Component>
TFormClass::Field Published(const char* name, Component* Form::*field)
{
    return {name, [field](TForm& form, TComponent* component) {
                auto* typed = dynamic_cast<Component*>(component);
                static_cast<Form&>(form).*field = typed;
                return typed != nullptr;
            }};
}

template <class Form> TFormClass::Method Published(const char* name, void (Form::*method)(TObject*))
{
    return {name, [method](TForm& form) -> TNotifyEvent {
                auto* self = &static_cast<Form&>(form);
                return [self, method](TObject* Sender) { (self->*method)(Sender); };
            }};
}

class FormWindow;

// A top-level window. Its bounds are the outer frame; its client area scrolls when
// the window is made smaller than its controls, which never move or grow.
class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    // Builds the form from the resource named after its class ("TFORM1" for TForm1).
    void Load(const TFormClass& formClass);
    void Load(const TFormClass& formClass, const QByteArray& resource, std::string resourceName);

    void Show();
    void Close();

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    Property<TForm, AnsiString, &TForm::GetCaption, &TForm::SetCaption> Caption{this};

    int PixelsPerInch() const { return pixelsPerInch_; }
    int TextHeight() const { return textHeight_; }

    // The first control in tab order, which takes the focus when the form is shown.
    TWinControl* FirstTabStop() const;
    // The button whose caption has `letter` as its accelerator, if any.
    TControl* FindAccelerator(QChar letter) const;

    QWidget* ClientWidget() const override;
    void ChildBoundsChanged() override;
    bool ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader) override;
    void Loaded() override;

protected:
    void PlaceWidget() override;

private:
    std::vector<TWinControl*> TabStops() const;

    FormWindow* window_;
    AnsiString caption_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
};

// The application object: owns the forms, runs the message loop, and shows every
// error a handler lets out in the error box.
class TApplication : public TComponent
{
public:
    TApplication();
    ~TApplication() override;

    void Initialize();

    template <class Form> void CreateForm(Form*& reference)
    {
        try {
            auto form = std::make_unique<Form>(nullptr);
            form->Load(Form::ClassInfo);
            reference = Adopt(std::move(form));
        } catch (...) {
            // A form that cannot be built stops start-up: say why, and Run ends at once.
            HandleException();
            failed_ = true;
        }
    }

    // Shows the main form and dispatches events until it closes; then frees the forms
    // while Qt is still there to take their windows. Returns the exit status.
    int Run();
    // Frees the forms, then Qt; Run does it when the loop ends.
    void Finalize();

    // Runs one event handler; whatever it lets out is shown, and the program goes on.
    template <class Handler> void Dispatch(Handler&& handler) noexcept
    {
        try {
            handler();
        } catch (...) {
            HandleException();
        }
    }
    // From a catch block: shows the exception being handled.
    void HandleException() noexcept;
    void ShowException(const std::exception& error);

    AnsiString Title() const { return title_; }

protected:
    void ComponentRemoved(TComponent* component) override;

private:
    template <class Form> Form* Adopt(std::unique_ptr<Form> form)
    {
        Form* raw = form.get();
        InsertComponent(std::move(form));
        if (!mainForm_)
            mainForm_ = raw;
        return raw;
    }

    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<QTranslator> qtTranslator_;
    int argc_ = 1;
    std::vector<char> programName_;
    char* argv_[2] = {};
    AnsiString title_;
    TForm* mainForm_ = nullptr;
    bool failed_ = false;
};

extern TApplication* const Application;

// The form a control sits on, if any.
TForm* ParentForm(const TControl* control);
