#pragma once
// The engine's block copy: streaming 16-byte stores for large aligned blocks
// (whole pictures copied every frame do not push the working set out of the
// cache), 8-byte moves for aligned medium blocks, else words and bytes.
// The blocks must not overlap. A count of 0 copies nothing.
#include <cstddef>
#include <cstdint>

void FastMemCopy(void* destination, const void* source, size_t count);

// Blocks from this size on take the streaming stores (on the Stream path).
constexpr size_t kFastCopyStreamMin = 8u << 20;

// The path FastMemCopy takes for given features (CCpuInfo bits), addresses and count.
enum class FastCopyPath { Stream, Wide, Word };
FastCopyPath FastMemCopyPath(uint32_t features, const void* destination, const void* source, size_t count);
// FastMemCopy with a given feature word instead of the processor's (tests compare the paths).
void FastMemCopyWith(uint32_t features, void* destination, const void* source, size_t count);
