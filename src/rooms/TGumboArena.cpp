/*
 * Hands out slices rounded up to 16 bytes from 64 KiB blocks, and gives larger requests a buffer
 * of their own; Reset keeps only the first block, which the next parse fills again from offset 0.
 */
#include "TGumboArena.h"

void* TGumboArena::Allocate(std::size_t size)
{
    const std::size_t rounded = (size + 15) & ~std::size_t(15);
    if (rounded > BlockSize) {
        FLarge.push_back(std::make_unique<char[]>(rounded));
        return FLarge.back().get();
    }
    if (FBlocks.empty() || FUsed + rounded > BlockSize) {
        FBlocks.push_back(std::make_unique<char[]>(BlockSize));
        FUsed = 0;
    }
    void* slice = FBlocks.back().get() + FUsed;
    FUsed += rounded;
    return slice;
}

void TGumboArena::Reset()
{
    if (FBlocks.size() > 1)
        FBlocks.erase(FBlocks.begin() + 1, FBlocks.end());
    FLarge.clear();
    FUsed = 0;
}
