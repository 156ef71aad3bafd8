#pragma once
// The handlers' one way of reading their parameters: the count first, then
// each parameter in order with its kind checked before its value is used. The
// first error is reported through the screen's reporters (which halt it) and
// every later read answers false, so a handler only has to test each step.
#include <cstdint>
#include <cstring>
#include <string>

#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSnrBuffer.h"

class SnrParams {
public:
    SnrParams(CDIBSnrBaseScreen* screen, const char* name)
        : mpScreen(screen), mpBuffer(screen->mpBuffer), mName(name)
    {
        mpParam = mpBuffer->GetParam();
        mnCount = mpBuffer->GetNumParam();
    }

    int Count() const { return mnCount; }
    bool Failed() const { return mbFailed; }
    // 1-based position of the next parameter.
    int Position() const { return mnPos + 1; }

    // The count must be exactly n (countName: the name the count message shows).
    bool Exact(int n, const char* countName = nullptr) { return Range(n, n, countName); }
    bool Range(int lo, int hi, const char* countName = nullptr)
    {
        if (mbFailed) return false;
        if (mnCount < lo || mnCount > hi) return FailCount(countName);
        return true;
    }
    bool AtLeast(int lo) { return Range(lo, 0x7FFFFFFF); }
    bool FailCount(const char* countName = nullptr)
    {
        if (!mbFailed) mpScreen->ErrorNumParam(countName ? countName : mName, mnCount);
        mbFailed = true;
        return false;
    }

    // Kind of the next parameter (false past the end).
    bool NextIsString() const { return mnPos < mnCount && mpBuffer->IsStringParam(mpParam); }

    // A number parameter.
    bool Num(int32_t& value)
    {
        if (mbFailed) return false;
        if (mnPos >= mnCount) return FailCount();
        if (mpBuffer->IsStringParam(mpParam)) return FailType();
        value = mpBuffer->GetValueParam(mpParam);
        Advance();
        return true;
    }
    // A string parameter, copied into `out` (at most `capacity` - 1 bytes kept).
    bool Str(std::string& out, size_t capacity = 512)
    {
        if (mbFailed) return false;
        if (mnPos >= mnCount) return FailCount();
        if (!mpBuffer->IsStringParam(mpParam)) return FailType();
        const char* text = mpBuffer->GetStringParam(mpParam);
        size_t n = std::strlen(text);
        if (capacity > 0 && n > capacity - 1) n = capacity - 1;
        out.assign(text, n);
        Advance();
        return true;
    }
    // Either kind: a string sets isString and text, a number value.
    bool NumOrStr(bool& isString, int32_t& value, std::string& text, size_t capacity = 512)
    {
        if (mbFailed) return false;
        if (mnPos >= mnCount) return FailCount();
        isString = mpBuffer->IsStringParam(mpParam);
        if (isString) return Str(text, capacity);
        return Num(value);
    }
    // A number that must lie in [lo, hi]; outside it is the parameter error.
    bool Index(int32_t& value, int32_t lo, int32_t hi)
    {
        const int position = Position();
        if (!Num(value)) return false;
        if (value < lo || value > hi) return FailParam(position);
        return true;
    }
    bool FailType()
    {
        if (!mbFailed) mpScreen->ErrorTypeParam(mName, Position());
        mbFailed = true;
        return false;
    }
    bool FailParam(int position)
    {
        if (!mbFailed) mpScreen->ErrorParam(mName, position);
        mbFailed = true;
        return false;
    }

private:
    void Advance()
    {
        mpParam = mpBuffer->NextParam(mpParam);
        ++mnPos;
    }

    CDIBSnrBaseScreen* mpScreen;
    CSnrBuffer* mpBuffer;
    const char* mName;
    const uint8_t* mpParam = nullptr;
    int mnCount = 0;
    int mnPos = 0;
    bool mbFailed = false;
};
