#include "stdctrls.h"

#include "announcement.h"
#include "application.h"
#include "forms.h"
#include "qtext.h"
#include "qtpeer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// A label that tells its new texts to screen readers.
class LabelWidget : public QLabel
{
public:
    LabelWidget()
    {
        setTextFormat(Qt::PlainText);
        setFocusPolicy(Qt::NoFocus);
    }

    Announcement& Announcer() { return *announcement_; }

private:
    Announcement* announcement_ = new Announcement(this); // a child: Qt deletes it
};

LabelWidget* LabelOf(const TLabel* label)
{
    return static_cast<LabelWidget*>(WidgetOf(label));
}

} // namespace

TLabel::TLabel(TComponent* Owner) : TControl(Owner)
{
    SetPeer(std::make_unique<ControlPeer>(new LabelWidget)); // the peer owns it
}

void TLabel::ShowCaption()
{
    LabelWidget* label = LabelOf(this);
    label->setText(FromAnsi(GetCaption()));
    FitToText();
    if (label->isVisible())
        label->Announcer().Tell(label->text());
}

void TLabel::FitToText()
{
    if (!autoSize_)
        return;
    LabelWidget* label = LabelOf(this);
    label->ensurePolished();
    const QSize size = label->sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
}

void TLabel::SetFocusControl(TWinControl* control)
{
    // The label names that control, for screen readers too: with the text it has now,
    // the prompt, which a later caption (a message, say) does not change.
    LabelOf(this)->setBuddy(WidgetOf(control));
    WidgetOf(control)->setAccessibleName(LabelOf(this)->text());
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
                if (TControl* target = FindAccelerator(*form, event->text().at(0))) {
                    static_cast<QAbstractButton*>(WidgetOf(target))->click();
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
    auto* button = new ButtonWidget(*this);
    SetPeer(std::make_unique<ControlPeer>(button)); // the peer owns it
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { Application->Dispatch([this] { Click(); }); });
}

void TButton::ShowCaption()
{
    static_cast<QPushButton*>(WidgetOf(this))->setText(FromAnsi(GetCaption()));
}
