#pragma once

// Where the fake driver libraries are built; KV_FAKES_DIR comes with the kv_fake_driver_state target.

#include <filesystem>
#include <string>

namespace FakeDriver {

inline std::filesystem::path FakesFolder()
{
    return KV_FAKES_DIR;
}

// Every kind, all seven entry points.
inline std::filesystem::path CompleteFolder()
{
    return FakesFolder() / "complete";
}

// Kind 0 without the entry point; "GetConfig" exists for every kind.
inline std::filesystem::path FolderWithout(const std::string &entry)
{
    return FakesFolder() / ("without-" + entry);
}

} // namespace FakeDriver
