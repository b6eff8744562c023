/*
 * Handles the calling thread's pending Qt events.
 */
#include "pendingevents.h"

#include <QCoreApplication>

void ProcessPendingEvents()
{
    // Returns without waiting once none are left.
    QCoreApplication::processEvents();
}
