/*
 * Queues Qt's messages while one object lives, then replays them in order to the handler installed
 * before, or to stderr. The static handler finds the object through active_, so only one may exist
 * at a time. A fatal message ends the process at once, and the queued ones go unprinted.
 */
#include "startmessages.h"

#include <cstdio>
#include <cstdlib>

StartMessages* StartMessages::active_ = nullptr;

namespace {

// Where the program looked for a display, for the one line that says it found none.
std::string DisplaysTried()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset; with both set, the text reads like
    // "WAYLAND_DISPLAY=wayland-0, DISPLAY=:0".
    const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
    if (!hasX11 && !hasWayland)
        return "DISPLAY and WAYLAND_DISPLAY are not set";
    std::string tried;
    if (hasWayland)
        tried = std::string("WAYLAND_DISPLAY=") + wayland;
    if (hasX11)
        tried += (tried.empty() ? "DISPLAY=" : ", DISPLAY=") + std::string(x11);
    return tried;
}

} // namespace

StartMessages::StartMessages(std::string program) : program_(std::move(program))
{
    active_ = this;
    previous_ = qInstallMessageHandler(&StartMessages::Handle);
}

StartMessages::~StartMessages()
{
    // Put back before active_ is cleared, since Handle drops whatever arrives while that is null.
    qInstallMessageHandler(previous_);
    active_ = nullptr;
    for (const Message& message : held_) {
        const QByteArray category = QByteArray::fromStdString(message.category);
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        if (previous_)
            previous_(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message.text));
    }
}

void StartMessages::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartMessages* self = active_;
    if (!self)
        return;
    if (type == QtFatalMsg) {
        // Qt's state is half made: end here, running none of its exit handlers.
        std::fprintf(stderr, "%s: no display could be opened (%s)\n", self->program_.c_str(),
                     DisplaysTried().c_str());
        // _Exit need not flush stdio buffers.
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(self->mutex_);
    // The context's pointers may not outlive this call, so the category is copied, a null one as
    // empty.
    self->held_.push_back({type, context.category ? context.category : "", text});
}
