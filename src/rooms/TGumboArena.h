#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Memory for one HTML parse: gumbo makes many small allocations and frees them
// all at the end, so handing out slices of large blocks and dropping them in
// one go costs far less than the general allocator.
class TGumboArena
{
public:
    void* Allocate(std::size_t size);
    // Forgets every slice handed out; keeps the first block for the next parse.
    void Reset();

    static void* AllocateFor(void* arena, std::size_t size)
    {
        return static_cast<TGumboArena*>(arena)->Allocate(size);
    }
    static void Release(void*, void*) {}

private:
    static constexpr std::size_t BlockSize = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::vector<std::unique_ptr<char[]>> FLarge; // requests over a block, one each
    std::size_t FUsed = 0;                       // of the last block
};
