/*
 * Checks how ImageLookup::find answers for bundled images, the user's own icons and names it must
 * refuse, using image folders that the fixture fills for each test.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/ImageLookup.h"
#include "support/ImageFolders.h"

namespace {

using testenv::pngHeader;

class ImageLookupTest : public testenv::ImageFoldersTest {};

TEST_F(ImageLookupTest, AResourceTravelsByNameAUserIconWithItsBytes) {
    addResource("Food.png", pngHeader(40, 30));
    // The same name exists in both folders with different sizes, so the 40 by 30 below proves that
    // the resource wins over the icon.
    addIcon("Food.png", pngHeader(1, 1));
    addIcon("Mine.jpg", "not really a jpeg");

    const auto food = ImageLookup::find("Food.png");
    ASSERT_TRUE(food);
    EXPECT_TRUE(food->isResource);
    EXPECT_TRUE(food->bytes.empty());
    EXPECT_EQ(food->width, 40);
    EXPECT_EQ(food->height, 30);

    const auto mine = ImageLookup::find("Mine.jpg");
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->isResource);
    EXPECT_EQ(mine->bytes, "not really a jpeg");
    EXPECT_EQ(mine->mimeType, "image/jpeg");
    EXPECT_EQ(mine->width, 0) << "only a PNG tells its size";
}

TEST_F(ImageLookupTest, UnknownEmptyAndEscapingNamesGiveNothing) {
    addResource("Only.png", pngHeader(2, 2));
    // This file really exists outside the image folders, so the refusal of its path below is not
    // due to a missing file.
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("secret.png"), pngHeader(2, 2)));
    EXPECT_FALSE(ImageLookup::find(""));  // an empty name looks only in the icon folder
    EXPECT_FALSE(ImageLookup::find("Nothing.png"));
    EXPECT_FALSE(ImageLookup::find("../secret.png"));
    EXPECT_FALSE(ImageLookup::find("../images/Only.png"));
}

}  // namespace
