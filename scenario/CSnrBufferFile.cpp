#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "scenario/CSnrBuffer.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"

// Reading from the MSD data source and the reader's position record.

bool CSnrBuffer::Read(const char* name)
{
    TRACE("CSnrBuffer::Read");
    Release();
    mnReadError = kSnrNoFile;
    CFileJoin* source = GetServices().GetFileJoin(game::MSD);
    if (!source || !name || !source->Open(name)) return false;
    uint32_t size = source->GetSize();
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!data) {
        source->Close();
        return false;
    }
    uint32_t got = size ? source->Read(data.get(), size) : 0;
    source->Close();
    if (got != size) return false;
    if (ReadMemory(name, data.get(), size)) return true;
    // A file that is there but damaged is shown; a missing one is the caller's to report.
    if (mnReadError == kSnrDamaged) GetServices().ErrorRead("CSnrBuffer", name);
    return false;
}

// Reads SnrSaveBlock (its layout is beside CSnrBuffer::Save) and the file named in it again. A file that cannot be read, a cursor
// that is not a command boundary or a depth above 256 fail: the reader is then
// left without a file (or at the stream start), so no command runs from it.
bool CSnrBuffer::Load(ByteReader& in)
{
    TRACE("CSnrBuffer::Load");
    std::string name = in.FixedString(kSnrNameSize);
    uint32_t cursor = in.U32();
    uint32_t depth = in.U32();
    if (in.Failed() || depth > uint32_t(kSnrReturnStack)) {
        Release();
        return false;
    }
    uint32_t stack[kSnrReturnStack];
    for (uint32_t i = 0; i < depth; ++i) stack[i] = in.U32();
    if (in.Failed()) {
        Release();
        return false;
    }
    CopyFixed(mFileName, sizeof(mFileName), name);
    if (!Read(name.c_str())) return false;
    size_t stream = GetStreamOffset();
    if (cursor < stream || !IsBoundary(cursor - stream)) return false;
    mpCursor = mpFile + cursor;
    mnReturnDepth = int32_t(depth);
    for (uint32_t i = 0; i < depth; ++i) mReturnStack[i] = stack[i];
    return true;
}

