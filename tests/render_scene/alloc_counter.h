#pragma once

// Counts the allocations made through operator new while counting is on.
namespace alloc_counter {
void Start();
// Stops counting and returns the allocations since Start.
long Stop();
}  // namespace alloc_counter
