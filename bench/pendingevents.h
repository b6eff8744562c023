#pragma once

// Runs what the toolkit has queued (layout, painting), so that a timing counts the work
// it defers. One definition per system.
void ProcessPendingEvents();
