#pragma once
// Allocator settings of the program, applied once at start-up.
//
// Loading a large project makes a few hundred thousand small objects (the table items
// and the norm lists of the bill items). By default the allocator hands freed memory
// at the top of its heap back to the system at once, so every later load touches
// fresh pages again, and a page fault per 4 KiB page costs more than building the
// objects. The program therefore keeps freed heap memory for reuse, and keeps blocks
// of middle size in the heap instead of mapping each one anew. (The large file images
// have their own reuse, in dataimage.h.)
namespace tovk {

// Freed memory at the top of the heap that is kept before any is handed back.
inline constexpr int kRetainedHeapMemory = 256 << 20;
// Blocks from this size on get their own mapping (the largest the allocator accepts).
inline constexpr int kOwnMappingFrom = 32 << 20;

// Sets the allocator up as described above. Called first thing by the program's entry
// and by the benchmarks that measure loading and saving, through this one function.
// Does nothing where the allocator has no such settings.
void TuneAllocatorForLargeProjects();

}  // namespace tovk
