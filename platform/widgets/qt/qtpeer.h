#pragma once

#include "controls.h"

#include <QChar>
#include <QFont>
#include <QPointer>
#include <QWidget>

class MemoEditor;
class TForm;
class TMemo;
class TOpenDialog;

// A control's widget on Qt. The control deletes it unless Qt already has (with its
// parent window). Children go into the client widget, the widget itself but for a form.
class ControlPeer
{
public:
    explicit ControlPeer(QWidget* widget, QWidget* client = nullptr)
        : widget_(widget), client_(client ? client : widget)
    {}
    ~ControlPeer() { delete widget_.data(); }
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    QWidget* Widget() const { return widget_; }
    QWidget* Client() const { return client_; }

private:
    QPointer<QWidget> widget_;
    QWidget* client_;
};

// What the Qt half, its tests and its benchmarks reach of a control.
inline QWidget* WidgetOf(const TControl* control)
{
    return control->Peer() ? control->Peer()->Widget() : nullptr;
}
inline QWidget* ClientWidgetOf(const TControl* control)
{
    return control->Peer() ? control->Peer()->Client() : nullptr;
}
MemoEditor* EditorOf(const TMemo* memo);

QFont ToQFont(const TFont& font);

// The enabled button on the form whose caption has `letter` as its accelerator, if any.
TControl* FindAccelerator(const TForm& form, QChar letter);

// The file dialog has done ahead what its first execution would do once (or nothing
// was left to do): once its window's first frame is painted, in idle time.
bool FileDialogPrepared(const TOpenDialog& dialog);
