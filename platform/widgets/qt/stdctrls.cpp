#include "stdctrls.h"

#include "announcement.h"
#include "application.h"
#include "formresource.h"
#include "qtext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TLabel::TLabel(TComponent* Owner) : TControl(Owner)
{
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    label_ = label.get();
    announcement_ = new Announcement(label_);
    SetWidget(label.release());
}

void TLabel::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    label_->setText(FromAnsi(caption));
    FitToText();
    if (label_->isVisible())
        announcement_->Tell(label_->text());
}

void TLabel::FitToText()
{
    if (!autoSize_)
        return;
    label_->ensurePolished();
    const QSize size = label_->sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
}

bool TLabel::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "Caption")
        SetCaption(reader.Text(value));
    else if (name == "AutoSize")
        autoSize_ = reader.Bool(value);
    else if (name == "FocusControl") {
        // The label names that control, for screen readers too: with the text it has
        // now, the prompt, which a later caption (a message, say) does not change.
        reader.Reference(value, [this, &reader](TComponent* component) {
            auto* control = dynamic_cast<TWinControl*>(component);
            if (!control)
                reader.Fail("FocusControl must name a control that takes the focus");
            label_->setBuddy(control->Widget());
            control->Widget()->setAccessibleName(label_->text());
        });
    } else
        return TControl::ReadProperty(name, value, reader);
    return true;
}

namespace {

class ButtonWidget : public QPushButton
{
public:
    explicit ButtonWidget(TButton& button) : button_(button) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !modifiers) {
            click();
            return;
        }
        // As in a dialog: a plain letter on a focused button is an accelerator.
        if ((modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) &&
            event->text().size() == 1 && event->text().at(0).isLetterOrNumber()) {
            if (TForm* form = ParentForm(&button_))
                if (TControl* target = form->FindAccelerator(event->text().at(0))) {
                    static_cast<QAbstractButton*>(target->Widget())->click();
                    return;
                }
        }
        QPushButton::keyPressEvent(event);
    }

private:
    TButton& button_;
};

} // namespace

TButton::TButton(TComponent* Owner) : TWinControl(Owner)
{
    auto button = std::make_unique<ButtonWidget>(*this);
    button_ = button.get();
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [this] { Application->Dispatch([this] { Click(); }); });
    SetWidget(button.release());
}

void TButton::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    button_->setText(FromAnsi(caption));
}

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}

bool TButton::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "Caption")
        SetCaption(reader.Text(value));
    else if (name == "OnClick")
        OnClick = reader.Handler(value);
    else if (name == "Default" || name == "Cancel") {
        // Neither is supported as true: no button of this program is either.
        if (reader.Bool(value))
            reader.Fail(std::string(name) + " buttons are not supported");
    } else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}
