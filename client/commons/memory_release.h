#pragma once

// Preview frames and composed tiles are large blocks that come and go many times a second, often
// allocated on one thread and freed on another. Left to its defaults glibc raises its threshold for
// mapping blocks of their own and keeps freed ones in its heaps, so the process never shrinks back
// after a scroll through many phones. Blocks of this size and above are mapped on their own and go
// back to the system when freed. Call once, before the first window.
void releaseLargeBlocksToTheSystem();

// Hands the free memory at the top of the heaps back to the system; for moments when much was just
// freed (previews stopped after a scroll) and nothing is drawn.
void releaseFreedMemory();

// The same on a worker, once the current turn of the event loop is over: for when a screen that held many
// records closes, so that what it freed goes back to the system without the window waiting for it.
// Requests made before the worker has started count once.
void releaseFreedMemorySoon();
