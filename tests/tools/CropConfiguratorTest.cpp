// The crop configurator's rules: the click mapping with its clamps, and clicks written only for a
// photo on screen.
#include "tools/CropConfigurator.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

TEST(CropConfigurator, ClickMapsToACropInsideThePhoto) {
    struct Case {
        int orientation, size, px, py;
        std::optional<Rect16> crop;
    } cases[] = {
        {0, 200, 325, 120, Rect16{3, 3, 200, 200}},      // square at the preview's top-left corner
        {0, 200, 745, 410, Rect16{823, 567, 200, 200}},  // bottom-right: clamped to 1023 - d, 767 - d
        {1, 500, 506, 344, Rect16{3, 267, 500, 500}},    // portrait near the bottom: 767 - 500
        {1, 200, 412, 82, Rect16{3, 3, 200, 200}},
        {0, 200, 324, 120, std::nullopt},                // one pixel too far left
        {0, 200, 745, 411, std::nullopt},                // one pixel too low
        {0, 500, 300, 300, std::nullopt},
        {1, 500, 506, 345, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto crop = cropForClick(c.px, c.py, c.size, c.orientation);
        ASSERT_EQ(crop.has_value(), c.crop.has_value()) << c.px << "," << c.py;
        if (crop) {
            EXPECT_EQ(crop->x, c.crop->x) << c.px << "," << c.py;
            EXPECT_EQ(crop->y, c.crop->y) << c.px << "," << c.py;
            EXPECT_EQ(crop->w, c.size);
            EXPECT_EQ(crop->h, c.size);
        }
        EXPECT_EQ(hoverSquare(c.px, c.py, c.size, c.orientation).has_value(), c.crop.has_value());
    }
}

struct CropDir {
    test::TempDir temp;
    CropDir() {
        test::writeBytes(temp / "T__a.jpg", test::greyJpeg(1024, 768));
        test::writeBytes(temp / "T__b.JPG", test::greyJpeg(576, 768));
        test::writeText(temp / "T__c.jpg", "not a picture");
    }
};

TEST(CropConfigurator, ClickWritesTheSelectedEntryOnlyOnceItsPhotoIsShown) {
    CropDir d;
    CropConfiguratorModel model;
    ASSERT_TRUE(model.open(d.temp.path()));
    ASSERT_EQ(model.entries().size(), 2u);
    EXPECT_EQ(model.select(1), d.temp / "T__b.JPG");
    EXPECT_FALSE(model.click(506, 344));  // not shown yet
    model.photoShown(576, 768);
    model.setSize(500);
    auto crop = model.click(506, 344);
    ASSERT_TRUE(crop);
    PhotoCropTable table = PhotoCropTable::load(d.temp / "Photo.ini");
    EXPECT_EQ(table.entries[1].file, "T__b");
    EXPECT_EQ(table.entries[1].scaleText, "1");
    EXPECT_EQ(table.entries[1].srcText, "3,267,500,500");

    // A landscape entry whose photo cannot be opened: the portrait orientation of the last photo
    // must not be used for it.
    model.select(0);
    model.photoFailed();
    EXPECT_FALSE(model.click(506, 344));
    EXPECT_FALSE(model.hover(506, 344));
    table = PhotoCropTable::load(d.temp / "Photo.ini");
    EXPECT_EQ(table.entries[0].srcText, "212,84,600,600");

    // Sizes outside the buttons are ignored; reopening keeps the crops.
    model.setSize(250);
    EXPECT_EQ(model.size(), 500);
    CropConfiguratorModel again;
    ASSERT_TRUE(again.open(d.temp.path()));
    EXPECT_EQ(again.entries()[1].srcText, "3,267,500,500");
    EXPECT_EQ(cropOpenError("/p/T__a.jpg"), "打开图片 /p/T__a.jpg 错误!");
}

TEST(CropConfigurator, FolderWithoutAlbumPhotosDoesNotOpen) {
    test::TempDir temp;
    test::writeBytes(temp / "IMG1.jpg", test::greyJpeg(1024, 768));
    CropConfiguratorModel model;
    EXPECT_FALSE(model.open(temp.path()));
    EXPECT_TRUE(model.error().empty());
    EXPECT_FALSE(model.open(temp / "missing"));
    EXPECT_FALSE(model.error().empty());
}

}  // namespace
}  // namespace kalimo
