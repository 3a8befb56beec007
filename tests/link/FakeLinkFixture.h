#pragma once

#include "link/DriverLibraries.h"
#include "link/LinkBinding.h"
#include "tests/fakes/FakeDriverFolder.h"
#include "tests/fakes/FakeDriverState.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// Binds the complete fake libraries and leaves nothing bound or loaded behind.
class FakeLinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeDriver::Reset();
        SetDriverFolder(FakeDriver::CompleteFolder());
    }

    void TearDown() override
    {
        for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
            std::int32_t handle = Handle;
            LinkClose(kind, handle);
        }
        SetDriverFolder({});
    }

    // Opens a kind with a fresh log, so a test sees only its own calls.
    std::int32_t OpenKind(std::uint8_t kind, TDriverInitBlock block = {})
    {
        const std::int32_t result = LinkOpen(kind, Handle, block);
        FakeDriver::Reset();
        return result;
    }

    static std::filesystem::path FakeFile(const std::filesystem::path &folder, std::uint8_t kind)
    {
        return folder / DriverLibraryOfKind(kind)->FileName;
    }

    static bool IsLoaded(const std::filesystem::path &file)
    {
        void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return false;
        dlclose(library);
        return true;
    }

    std::int32_t Handle = 0;
};
