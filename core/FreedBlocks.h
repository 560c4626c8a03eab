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

}  // namespace kalimo
