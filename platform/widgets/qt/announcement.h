#pragma once

#include <QObject>
#include <QString>

// A message told to screen readers as it appears, as a notification: readers speak a
// notification that shows, wherever the focus is, where they pass over the changed name
// of a label that has no focus.
class Announcement : public QObject
{
public:
    explicit Announcement(QObject* source);

    // The source's message, told now.
    void Tell(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};
