#pragma once
// Compiled scenario fixtures made with the scenario assembler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/CSnrBuffer.h"
#include "tools/lib/SnrAsm.h"

namespace keva_test {

// Assembles a source or fails the current test with the assembler's messages.
inline snrasm::AsmResult AssembleSnr(const std::string& source, bool scramble = false)
{
    snrasm::AsmOptions options;
    options.forceScramble = scramble;
    snrasm::AsmResult r = snrasm::Assemble(source, options);
    EXPECT_TRUE(r.ok) << r.ErrorText();
    return r;
}

// Loads an assembled source into a reader (named `name`).
inline bool LoadSnr(CSnrBuffer& reader, const std::string& source, const char* name = "TEST")
{
    snrasm::AsmResult r = AssembleSnr(source);
    reader.Initialize();
    return r.ok && reader.ReadMemory(name, r.bytes.data(), r.bytes.size());
}

}  // namespace keva_test
