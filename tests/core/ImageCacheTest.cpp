/*
 * Checks how ImageCache looks up images by name, using a resources folder and an icon folder
 * filled by each test. The images are bare PNG headers whose differing sizes show which file was
 * found. The resources folder is a process-wide setting, so the fixture points it at a temporary
 * folder and puts the old one back afterwards. The cache is cleared on both sides of a test, so
 * that no entry passes from one to the next.
 */
#include <gtest/gtest.h>

#include "Classes/core/ImageCache.h"
#include "Classes/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "support/TestEnv.h"

namespace {

// The first 24 bytes of a 40 x 30 PNG are all a size needs.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    // The length is given because the literal holds zero bytes, where a plain conversion would
    // stop.
    std::string b = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (auto v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    return b;
}

class ImageCacheTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ImageCache::clearCache();
        savedResources_ = fnd::Files::resourcesDir();
        resources_ = fnd::Files::join(fnd::Files::tempDir(), "Resources");
        fnd::Files::createDirectory(fnd::Files::join(resources_, "images"));
        fnd::Files::setResourcesDir(resources_);
    }
    void TearDown() override {
        fnd::Files::setResourcesDir(savedResources_);
        ImageCache::clearCache();
        DbTest::TearDown();
    }
    void addResource(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(fnd::Files::join(resources_, "images"), name), bytes));
    }
    static void addIcon(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theIconsDir(), name), bytes));
    }
    std::string savedResources_, resources_;
};

TEST_F(ImageCacheTest, ResourcesComeFirstThenTheUsersIcons) {
    addResource("Food.png", pngHeader(40, 30));
    // Same name but 1 x 1, so the 40 x 30 expected below can only come from the resource.
    addIcon("Food.png", pngHeader(1, 1));
    addIcon("Mine.png", pngHeader(64, 48));

    const auto food = ImageCache::getImage("Food.png");
    ASSERT_TRUE(food);
    EXPECT_EQ(food->name, "Food.png");
    EXPECT_FALSE(food->data);  // the screen server finds resources by name
    EXPECT_EQ(food->size, (ui::Size{40, 30}));

    const auto mine = ImageCache::getImage("Mine.png");
    ASSERT_TRUE(mine && mine->data);
    EXPECT_EQ(mine->mimeType, "image/png");
    EXPECT_EQ(mine->size, (ui::Size{64, 48}));
    EXPECT_FALSE(mine->isTemplate);
}

TEST_F(ImageCacheTest, TheFirstCallerDecidesTheTemplateForm) {
    addResource("Swap.png", pngHeader(8, 8));
    ASSERT_TRUE(ImageCache::getTemplateImage("Swap.png"));
    const auto later = ImageCache::getImage("Swap.png");
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->isTemplate);
    // With the file gone, only the cache can still answer.
    fnd::Files::remove(fnd::Files::join(fnd::Files::join(resources_, "images"), "Swap.png"));
    EXPECT_TRUE(ImageCache::getImage("Swap.png"));  // cached
}

TEST_F(ImageCacheTest, UnknownEmptyAndEscapingNamesGiveNothing) {
    addResource("Only.png", pngHeader(2, 2));
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("secret.png"), pngHeader(2, 2)));
    EXPECT_FALSE(ImageCache::getImage(""));  // an empty name looks only in the icon folder
    EXPECT_FALSE(ImageCache::getImage("Nothing.png"));
    EXPECT_FALSE(ImageCache::getImage("../secret.png"));
    // From the images folder this path leads to the existing Only.png, so it is the form of the
    // name that is refused, not a missing file.
    EXPECT_FALSE(ImageCache::getTemplateImage("../images/Only.png"));
    addIcon("Later.png", pngHeader(3, 3));
    EXPECT_TRUE(ImageCache::getImage("Later.png"));  // a failed look-up was not cached
}

}  // namespace
