#pragma once
// A thin file wrapper for the save files.
//
// Names are engine paths (Shift-JIS, '\\' delimiters); the last component is
// found case-insensitively. A file created for writing is written beside its
// target under a temporary name and replaces the target only when Close finds
// every write succeeded, so a failed save never destroys the old file.
#include <cstdint>
#include <string>

#include "platform/FileIo.h"

class CFile {
public:
    // Access bits and creation dispositions (the engine's values).
    static constexpr uint32_t kGenericRead = 0x80000000u;
    static constexpr uint32_t kGenericWrite = 0x40000000u;
    static constexpr uint32_t kCreateAlways = 2;
    static constexpr uint32_t kOpenExisting = 3;
    // Seek origins.
    static constexpr uint32_t kBegin = 0, kCurrent = 1, kEnd = 2;

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual bool Open(const char* name, uint32_t access, uint32_t creation);
    // Closes; for a file created for writing, commits it. False when the commit failed.
    virtual bool Close();
    virtual uint32_t Read(void* buffer, uint32_t n);
    virtual uint32_t Write(const void* buffer, uint32_t n);
    virtual uint32_t Seek(int32_t distance, uint32_t method);
    virtual uint32_t Size();

    bool IsOpen() const { return mFile.IsOpen(); }

private:
    platform::HostFile mFile;
    std::string mTargetPath;  // set while a created file waits for its commit
    std::string mTempPath;
    bool mbWriteFailed = false;
};
