#pragma once
// A fresh ledger with an empty resource image folder of its own, and helpers that put images into
// it and into the user's icon folder.
#include <cstdint>
#include <string>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "support/TestEnv.h"

namespace testenv {

// The first 24 bytes of a PNG are all its size needs.
inline std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    std::string b = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (auto v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    return b;
}

class ImageFoldersTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedResources_ = fnd::Files::resourcesDir();
        resources_ = fnd::Files::join(fnd::Files::tempDir(), "Resources");
        fnd::Files::createDirectory(fnd::Files::join(resources_, "images"));
        fnd::Files::setResourcesDir(resources_);
    }
    void TearDown() override {
        fnd::Files::setResourcesDir(savedResources_);
        DbTest::TearDown();
    }
    std::string resourceImagePath(const std::string& name) const {
        return fnd::Files::join(fnd::Files::join(resources_, "images"), name);
    }
    void addResource(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(resourceImagePath(name), bytes));
    }
    static void addIcon(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theIconsDir(), name), bytes));
    }

private:
    std::string savedResources_, resources_;
};

}  // namespace testenv
