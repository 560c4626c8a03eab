#pragma once
// While a batch of large pictures is converted, every picture takes blocks of megabytes (its file,
// its scaled picture, its output) and gives them back. The allocator normally returns such blocks
// to the system at once, and the next picture pays for fresh pages again: about 1,500 page faults,
// a quarter of a photo's CPU. While an object of this class lives, freed blocks up to 32 MB stay
// with the allocator for reuse; when the last one ends, the usual limits come back and what was
// kept is handed back.

namespace kalimo {

class KeepFreedBlocks {
public:
    KeepFreedBlocks();
    ~KeepFreedBlocks();
    KeepFreedBlocks(const KeepFreedBlocks&) = delete;
    KeepFreedBlocks& operator=(const KeepFreedBlocks&) = delete;
};

// Hands the blocks every thread's heap keeps after they were freed back to the system.
void returnFreedBlocks();

// Every thread allocates from the one heap of the process. A helper thread's own heap keeps the top
// of what it freed for good (the allocator trims only the main heap on request): the picture
// decoders of a show would leave megabytes each behind for as long as the show runs. Called first
// thing in a program that shows, before any thread starts; threads then only share a lock, which
// the frame path never takes (it allocates nothing).
void shareOneHeap();

}  // namespace kalimo
