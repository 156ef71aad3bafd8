#include "core/GameConst.h"

#include <mutex>
#include <unordered_map>

#include "platform/Sjis.h"

const std::string& Sj(const char* utf8Literal)
{
    // Keyed by the literal's address: each literal is converted once.
    static std::mutex lock;
    static std::unordered_map<const char*, std::string> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8Literal);
    if (it == cache.end()) it = cache.emplace(utf8Literal, platform::Utf8ToSjis(utf8Literal)).first;
    return it->second;
}
