/*
 * Checks how ImageCache looks up files placed in the resource and icon folders, and what it
 * remembers between calls. The cache outlives a test, so the fixture empties it on both sides of
 * each one; otherwise an image from one test's folders could answer a look-up in the next.
 */
#include <gtest/gtest.h>

#include "Classes/screens/look/ImageCache.h"
#include "support/ImageFolders.h"

namespace {

using testenv::pngHeader;

class ImageCacheTest : public testenv::ImageFoldersTest {
protected:
    void SetUp() override {
        ImageFoldersTest::SetUp();
        ImageCache::clearCache();
    }
    void TearDown() override {
        ImageCache::clearCache();
        ImageFoldersTest::TearDown();
    }
};

TEST_F(ImageCacheTest, ResourcesComeFirstThenTheUsersIcons) {
    addResource("Food.png", pngHeader(40, 30));
    // The same name with another size, so the 40 by 30 below proves which file was read.
    addIcon("Food.png", pngHeader(1, 1));
    addIcon("Mine.png", pngHeader(64, 48));

    const auto food = ImageCache::getImage("Food.png");
    ASSERT_TRUE(food);
    EXPECT_EQ(food->name, "Food.png");
    EXPECT_FALSE(food->data);  // the screen server finds resources by name
    EXPECT_EQ(food->size, (ui::Size{40, 30}));

    const auto mine = ImageCache::getImage("Mine.png");
    // Unlike a resource, a user's icon carries its own bytes and MIME type.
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
    // With the file gone, a look-up can succeed from memory alone.
    fnd::Files::remove(resourceImagePath("Swap.png"));
    EXPECT_TRUE(ImageCache::getImage("Swap.png"));  // cached
}

TEST_F(ImageCacheTest, AFailedLookUpIsNotCached) {
    EXPECT_FALSE(ImageCache::getImage("Later.png"));
    addIcon("Later.png", pngHeader(3, 3));
    EXPECT_TRUE(ImageCache::getImage("Later.png"));
}

}  // namespace
