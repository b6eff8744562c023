/*
 * Makes a message reachable for screen readers without a visible widget. Tell stores the message
 * and raises a show event; Qt's accessibility layer obtains an interface for the object through
 * the factory, and that interface reads the message back as its name. The Announcement's QObject
 * parent is the object it speaks for and also its place in the accessible tree.
 */
#include "announcement.h"

#include <QAccessible>
#include <QAccessibleObject>

namespace {

// What a screen reader sees of the announcement: a notification named by its message,
// inside the object it speaks for.
class AnnouncementAccessible : public QAccessibleObject
{
public:
    explicit AnnouncementAccessible(Announcement* announcement) : QAccessibleObject(announcement) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? Self()->Message() : QString();
    }
    QAccessible::State state() const override { return {}; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(Self()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    // The cast needs no check, as the constructor accepts nothing but an Announcement.
    Announcement* Self() const { return static_cast<Announcement*>(object()); }
};

QAccessibleInterface* AnnouncementFactory(const QString&, QObject* object)
{
    // Qt offers factories objects of other classes too; null tells it that this one has no
    // interface for them.
    auto* announcement = dynamic_cast<Announcement*>(object);
    return announcement ? new AnnouncementAccessible(announcement) : nullptr; // Qt owns it
}

} // namespace

Announcement::Announcement(QObject* source) : QObject(source)
{
    QAccessible::installFactory(AnnouncementFactory); // once; later calls add nothing
}

void Announcement::Tell(const QString& message)
{
    // Stored before the event goes out, because a reader may ask for the name while the event is
    // being delivered.
    message_ = message;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
