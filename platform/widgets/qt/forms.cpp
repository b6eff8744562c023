#include "forms.h"

#include "application.h"
#include "formresource.h"
#include "memoeditor.h"
#include "qtext.h"
#include "qtpeer.h"
#include "startfile.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <functional>

class FormWindow;

namespace {

// A form is a window to a screen reader (a frame), though a scroll area makes it.
QAccessibleInterface* FormWindowAccessible(const QString&, QObject* object);

} // namespace

// The form's window: a scroll area whose client widget holds the controls at fixed
// places, so a window made smaller than its controls gets scroll bars.
class FormWindow : public QScrollArea
{
public:
    FormWindow()
    {
        QAccessible::installFactory(FormWindowAccessible); // once; later calls add nothing
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        viewport()->setBackgroundRole(QPalette::Button);
        client_.setBackgroundRole(QPalette::Button);
        client_.setAutoFillBackground(true);
        setWidget(&client_);
        // Drops on the controls that take none reach the window here.
        viewport()->setAcceptDrops(true);
    }
    ~FormWindow() override { takeWidget(); }

    QWidget* Client() { return &client_; }

    // A local file dropped anywhere on the window (the editor leaves it through).
    std::function<void(const QString& file)> FileDropped;

    // The outer frame's place and size; the client area is what the frame leaves.
    void SetOuterGeometry(const QRect& outer)
    {
        outer_ = outer;
        move(outer.topLeft());
        resize(outer.size() - FrameSize());
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { TakeFile(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { TakeFile(event); }
    void dropEvent(QDropEvent* event) override
    {
        if (!TakeFile(event))
            return;
        const QString file = MemoEditor::DroppedFile(event->mimeData());
        event->acceptProposedAction();
        // The drag's source waits for the drop to end: open once it has.
        QTimer::singleShot(0, this, [this, file] { FileDropped(file); });
    }

    bool event(QEvent* event) override
    {
        const bool result = QScrollArea::event(event);
        // The window manager tells the frame's size only once the window is mapped.
        if (!framed_ && isVisible() && FrameSize() != QSize(0, 0)) {
            framed_ = true;
            resize(outer_.size() - FrameSize());
        }
        return result;
    }

private:
    bool TakeFile(QDropEvent* event)
    {
        if (!FileDropped || MemoEditor::DroppedFile(event->mimeData()).isEmpty()) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

public:
    // Where the frame would reach past the screen's free area (a large scale factor on
    // a small screen), it moves back onto it; a frame larger than that area shrinks to it
    // and scrolls.
    void KeepOnScreen()
    {
        const QScreen* screen = QGuiApplication::screenAt(outer_.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect free = screen->availableGeometry();
        QRect outer(outer_.topLeft(), outer_.size().boundedTo(free.size()));
        outer.moveRight(std::min(outer.right(), free.right()));
        outer.moveBottom(std::min(outer.bottom(), free.bottom()));
        outer.moveLeft(std::max(outer.left(), free.left()));
        outer.moveTop(std::max(outer.top(), free.top()));
        if (outer != outer_)
            SetOuterGeometry(outer);
    }

private:
    QSize FrameSize() const { return frameGeometry().size() - geometry().size(); }

    QWidget client_;
    QRect outer_;
    bool framed_ = false;
};

namespace {

QAccessibleInterface* FormWindowAccessible(const QString&, QObject* object)
{
    auto* window = dynamic_cast<FormWindow*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr; // Qt owns it
}

} // namespace

namespace {

FormWindow* WindowOf(const TForm* form)
{
    return static_cast<FormWindow*>(WidgetOf(form));
}

} // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner)
{
    auto* window = new FormWindow;
    // A file dropped on the window opens as the open command opens one.
    window->FileDropped = [this](const QString& file) {
        Application->Dispatch([this, &file] { OpenStartFile(*this, ToSystem(file)); });
    };
    SetPeer(std::make_unique<ControlPeer>(window, window->Client())); // the peer owns it
}

TForm::~TForm()
{
    // Controls go before the window that holds their widgets.
    DestroyComponents();
}

std::optional<std::string> ReadFormResource(const std::string& name)
{
    QFile file(":/forms/" + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll().toStdString();
}

void TForm::Show()
{
    FormWindow* window = WindowOf(this);
    window->KeepOnScreen();
    window->show();
    window->activateWindow();
    if (TWinControl* first = FirstTabStop())
        first->SetFocus();
}

void TForm::Close()
{
    WindowOf(this)->close();
}

void TForm::ShowCaption()
{
    WindowOf(this)->setWindowTitle(FromAnsi(GetCaption()));
}

void TForm::PlaceWidget()
{
    WindowOf(this)->SetOuterGeometry(QRect(Left(), Top(), Width(), Height()));
}

void TForm::ChildBoundsChanged()
{
    // Scroll far enough to reach every control.
    QSize extent;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->Parent())
            extent = extent.expandedTo(
                QSize(control->Left() + control->Width(), control->Top() + control->Height()));
    WindowOf(this)->Client()->setMinimumSize(extent);
}

TControl* FindAccelerator(const TForm& form, QChar letter)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(form.Components(i));
        auto* button = control ? qobject_cast<QAbstractButton*>(WidgetOf(control)) : nullptr;
        if (!button || !button->isEnabled())
            continue;
        const QString text = button->text();
        for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size();
             at = text.indexOf('&', at + 2)) {
            if (text.at(at + 1) != '&' && text.at(at + 1).toCaseFolded() == letter.toCaseFolded())
                return control;
        }
    }
    return nullptr;
}

void TForm::SetFont(const TFont& font)
{
    WindowOf(this)->Client()->setFont(ToQFont(font));
}

void TForm::Loaded()
{
    const auto stops = TabStops();
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(WidgetOf(stops[i - 1]), WidgetOf(stops[i]));
    ChildBoundsChanged();
}
