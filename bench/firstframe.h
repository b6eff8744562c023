#pragma once

// What the benchmarks do once the first frame of a window has been painted.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <utility>

// Runs `then` once, after the first frame of the window is painted (queued: the rest of
// the frame is painted first, in this same pass).
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget* window, std::function<void()> then)
        : window_(window), then_(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, then_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
    bool seen_ = false;
};

// Ends the program then, and tells the time it was done (CLOCK_MONOTONIC, ns) on
// standard output for bench_startup.
class FirstFrameQuit : public AfterFirstFrame
{
public:
    explicit FirstFrameQuit(QWidget* window)
        : AfterFirstFrame(window, [] {
              timespec now{};
              ::clock_gettime(CLOCK_MONOTONIC, &now);
              char line[64];
              const int n = std::snprintf(line, sizeof line, "%lld\n",
                                          now.tv_sec * 1000000000LL + now.tv_nsec);
              [[maybe_unused]] const ssize_t ignored = ::write(1, line, std::size_t(n));
              QCoreApplication::quit();
          })
    {}
};
