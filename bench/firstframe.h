#pragma once

// Ends the program once the first frame of a window has been painted, and tells the
// time it was done (CLOCK_MONOTONIC, ns) on standard output for bench_startup.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

class FirstFrameQuit : public QObject
{
public:
    explicit FirstFrameQuit(QWidget* window) : window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            // Queued: the rest of the frame is painted first, in this same pass.
            QMetaObject::invokeMethod(
                this,
                [] {
                    timespec now{};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    char line[64];
                    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                                now.tv_sec * 1000000000LL + now.tv_nsec);
                    [[maybe_unused]] const ssize_t ignored = ::write(1, line, std::size_t(n));
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};
