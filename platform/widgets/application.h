#pragma once

#include "forms.h"

#include <exception>
#include <memory>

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

    // Shows the main form, opens the file named on the command line into it, and
    // dispatches events until it closes; then frees the forms while the toolkit is still there to
    // take their windows. Returns the exit status.
    int Run();
    // Frees the forms, then the toolkit; Run does it when the loop ends.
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

    SystemString Title() const { return title_; }
    // The first form created, the program's window.
    TForm* MainForm() const { return mainForm_; }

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

    // The system's side: its toolkit and message loop, defined by each half.
    struct SystemSide;
    std::unique_ptr<SystemSide> system_;
    SystemString startFile_;
    SystemString title_;
    TForm* mainForm_ = nullptr;
    bool failed_ = false;
};

extern TApplication* const Application;
