/*
 * Shows in the error box whatever a handler threw, and forgets the main form when it goes.
 */
#include "application.h"

#include "exceptions.h"

#include <new>

void TApplication::ComponentRemoved(TComponent* component)
{
    if (component == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            // Throws the current exception again so that its type picks the text; outside a catch
            // block this would end the program.
            throw;
        } catch (const std::bad_alloc&) {
            ShowException(Exception("Out of memory"));
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(Exception("Unknown error"));
        }
    } catch (...) {
        // Nothing more can be said; the program goes on.
    }
}
