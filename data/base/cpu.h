#pragma once
// What the threads of the zip container need to know of the processor.

namespace tovk {

// The cores this process may run on.
unsigned ProcessCores();

// ISA-L's inflate uses AVX-512 and leaves the upper halves of the vector registers
// dirty: until they are cleared every SSE instruction of the thread (zlib's deflate,
// the CRC, memcpy) runs at a fraction of its speed, and threads started from it
// inherit the state. Called after each inflate and at the start of each deflating
// thread.
void ClearUpperVectorState();

}  // namespace tovk
