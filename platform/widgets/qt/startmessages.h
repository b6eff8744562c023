#pragma once

#include <QString>
#include <mutex>
#include <string>
#include <vector>

// Holds back what Qt says while its application object starts. When no display can be
// opened, Qt ends the process with abort() after a page of advice about plugins; this
// says so in one line instead, "PROGRAM: no display could be opened (...)", and ends the
// program with status 1. Anything else Qt said is passed on once it has started.
class StartMessages
{
public:
    explicit StartMessages(std::string program);
    ~StartMessages();
    StartMessages(const StartMessages&) = delete;
    StartMessages& operator=(const StartMessages&) = delete;

private:
    struct Message
    {
        QtMsgType type;
        std::string category;
        QString text;
    };

    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    static StartMessages* active_; // the handler Qt calls is a plain function
    std::string program_;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<Message> held_;
};
