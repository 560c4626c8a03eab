// The album tools' windows driven through their widgets, offscreen, at the design's coordinates.
#include "ui/AlbumMakerDialog.h"
#include "ui/AlbumToolsPage.h"
#include "ui/NetworkAlbumDialog.h"
#include "ui/CropConfiguratorDialog.h"
#include "ui/SceneTextDialog.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"

#include "formats/AlbumContainer.h"
#include "formats/AlbumFixture.h"
#include "formats/ExifFixture.h"
#include "formats/PhotoExif.h"
#include "platform/SystemProcess.h"
#include "saver/Mp3Fixtures.h"
#include "formats/PhotoCropTable.h"
#include "support/TempDir.h"
#include "support/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kalimo::ui {
namespace {
namespace fs = std::filesystem;

// Closes every message box as it appears and keeps its text.
struct Messages {
    QStringList texts;
    QTimer timer;
    Messages() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
        });
        timer.start(10);
    }
};

void click(QWidget* w, int x, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(AlbumToolDialogs, CropClicksAtThePreviewWriteTheTableAtOnce) {
    test::application<QApplication>();
    test::TempDir temp;
    test::writeBytes(temp / "T__a.jpg", test::greyJpeg(1024, 768));
    test::writeBytes(temp / "T__b.jpg", test::greyJpeg(576, 768));
    test::writeText(temp / "T__c.jpg", "broken");
    CropConfiguratorDialog dialog;
    ASSERT_TRUE(dialog.openDirectory(QString::fromStdString(temp.path().string())));
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("photos");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("size600")->isVisible());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("rebuild")->isVisible());

    click(&dialog, 745, 410);  // landscape, size 200, bottom-right corner
    EXPECT_EQ(PhotoCropTable::load(temp / "Photo.ini").entries[0].srcText, "823,567,200,200");

    list->setCurrentItem(list->topLevelItem(1));
    dialog.findChild<QPushButton*>("size500")->click();
    EXPECT_TRUE(dialog.findChild<QPushButton*>("size500")->isChecked());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("size200")->isChecked());
    click(&dialog, 506, 344);
    EXPECT_EQ(PhotoCropTable::load(temp / "Photo.ini").entries[1].srcText, "3,267,500,500");
    click(&dialog, 10, 10);  // outside: nothing changes
    EXPECT_EQ(PhotoCropTable::load(temp / "Photo.ini").entries[1].srcText, "3,267,500,500");
}

TEST(AlbumToolDialogs, CropFolderWithoutPhotosSaysWhereToConvert) {
    test::application<QApplication>();
    test::TempDir temp;
    Messages messages;
    CropConfiguratorDialog dialog;
    EXPECT_FALSE(dialog.openDirectory(QString::fromStdString(temp.path().string())));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("目录内没有匹配的相片图片!"));
}

TEST(AlbumToolDialogs, SceneTextAddsEditsAndSavesThroughItsButtons) {
    test::application<QApplication>();
    test::TempDir temp;
    Messages messages;
    SceneTextDialog dialog;
    dialog.chooseSaveName = [&] { return QString::fromStdString((temp / "caption").string()); };
    dialog.show();
    auto* lines = dialog.findChild<QTreeWidget*>("lines");
    ASSERT_EQ(lines->topLevelItemCount(), 1);  // opens with one new line
    dialog.findChild<QPlainTextEdit*>("content")->setPlainText("春天,来了\n第二行");
    dialog.findChild<QPushButton*>("effect3")->click();
    for (int i = 0; i < 19; ++i) dialog.findChild<QPushButton*>("add")->click();
    EXPECT_EQ(lines->topLevelItemCount(), 20);
    dialog.findChild<QPushButton*>("add")->click();
    EXPECT_TRUE(messages.texts.contains("最多20条文字内容!"));
    EXPECT_EQ(lines->topLevelItemCount(), 20);
    dialog.findChild<QPushButton*>("save")->click();
    EXPECT_TRUE(messages.texts.contains("保存成功!"));
    const fs::path file = temp / "caption.ini";
    EXPECT_EQ(ConfigStore(file).readString("CONTENTS", "CONTENTS_1", ""), "华文行楷,37,400,0,0,0,3,10,255,春天*来了##第二行");
    EXPECT_EQ(ConfigStore(file).readString("CONTENTS", "CONTENTS_20", ""), "华文行楷,37,400,0,0,0,3,10,255,新增文字内容,,,,,,,");
}

TEST(AlbumToolDialogs, MakerReportsTheFirstMissingFieldThenMakesTheAlbum) {
    test::application<QApplication>();
    test::TempDir temp;
    const auto tmpl = test::makeTemplate();
    test::writeBytes(temp / "Love.ef_", std::vector<unsigned char>(tmpl.begin(), tmpl.end()));
    fs::create_directories(temp / "photos");
    test::writeBytes(temp / "photos" / "T__a.jpg", test::greyJpeg(1024, 768));
    ASSERT_TRUE(rebuildCropTable(temp / "photos").ok);
    RecordingProcess process;
    FakeClock clock;
    Messages messages;
    AlbumMakerDialog dialog(temp / "albums", temp.path(), process, clock);
    dialog.show();
    dialog.findChild<QPushButton*>("make")->click();
    EXPECT_EQ(messages.texts.value(0), "请选择相册模板文件！");
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("template")->hasFocus() || !dialog.isActiveWindow());

    dialog.setTemplate(QString::fromStdString((temp / "Love.ef_").string()));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("name")->text(), "Love");
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()), false);
    dialog.findChild<QPushButton*>("make")->click();
    EXPECT_EQ(messages.texts.value(1), "相册制作成功, 请在屏保主界面选择文件预览!");
    EXPECT_TRUE(fs::exists(temp / "albums" / "Love.sc_"));
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("template")->text().isEmpty());

    // Again with the same name: the question, answered No, keeps the album.
    QStringList questions;
    dialog.askOverwrite = [&](const QString& question) {
        questions << question;
        return false;
    };
    dialog.setTemplate(QString::fromStdString((temp / "Love.ef_").string()));
    dialog.findChild<QLineEdit*>("name")->setText("Love");
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()), false);
    dialog.findChild<QPushButton*>("make")->click();
    EXPECT_EQ(questions, QStringList{"相册文件已经存在，是否覆盖文件?"});
    EXPECT_EQ(messages.texts.size(), 2);
}

// The song check as the window runs it, with the program's own check process: the song chosen
// with "浏览" is tried at once and the window polls the answer; the check process says "1" while
// it tries, which is no answer yet. A good song goes into the album, a bad one is refused, and the
// exchange file goes once answered.
TEST(AlbumToolDialogs, MakerTakesAGoodSongAndRefusesABadOneThroughTheCheckProcess) {
    test::application<QApplication>();
    test::TempDir temp;
    // The check process answers in the program folder it is given.
    ::setenv("KALIMO_HOME", temp.path().c_str(), 1);
    const auto tmpl = test::makeTemplate();
    test::writeBytes(temp / "Love.ef_", std::vector<unsigned char>(tmpl.begin(), tmpl.end()));
    fs::create_directories(temp / "photos");
    test::writeBytes(temp / "photos" / "T__a.jpg", test::greyJpeg(1024, 768));
    ASSERT_TRUE(rebuildCropTable(temp / "photos").ok);
    const fs::path good = test::makeMp3(temp.path(), "good.mp3", {.seconds = 1.0});
    test::writeText(temp / "bad.mp3", std::string(5000, 'x'));
    platform::SystemProcess process{KALIMO_BIN};
    Messages messages;
    AlbumMakerDialog dialog(temp / "albums", temp.path(), process, steadyClock());
    dialog.show();
    const fs::path checkFile = temp / "TmpCheck1.tmp";
    struct Case {
        fs::path song;
        const char* name;
        bool waitForTheProcess;  // the user takes a moment before "制 作"
        QString message;
    } cases[] = {
        {good, "Good", true, "相册制作成功, 请在屏保主界面选择文件预览!"},
        {good, "AtOnce", false, "相册制作成功, 请在屏保主界面选择文件预览!"},
        {temp / "bad.mp3", "Bad", true, QString::fromUtf8(kMsgSongBad)},
    };
    for (const auto& c : cases) {
        dialog.setTemplate(QString::fromStdString((temp / "Love.ef_").string()));
        dialog.findChild<QLineEdit*>("name")->setText(c.name);
        dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()), false);
        dialog.setMusic(QString::fromStdString(c.song.string()));
        if (c.waitForTheProcess) {
            // The window's own 10 ms poll runs meanwhile and sees what the process writes.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 20000 && ConfigStore(checkFile).readInt("CHECK", "Check_Flag", 0) == 0 &&
                   dialog.songCheck().state() == AlbumSongCheck::Checking)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const qsizetype before = messages.texts.size();
        dialog.findChild<QPushButton*>("make")->click();
        ASSERT_EQ(messages.texts.size(), before + 1) << c.name;
        EXPECT_EQ(messages.texts.back(), c.message) << c.name;
        const fs::path album = temp / "albums" / (std::string(c.name) + ".sc_");
        EXPECT_EQ(fs::exists(album), c.song == good) << c.name;
        if (fs::exists(album)) {
            const auto made = AlbumContainer::load(album, ContainerType::Album);
            ASSERT_TRUE(made) << c.name;
            ASSERT_TRUE(made->music()) << c.name;
            EXPECT_EQ(Bytes(made->music()->begin(), made->music()->end()), *readWholeFile(good)) << c.name;
        }
        EXPECT_FALSE(fs::exists(checkFile)) << c.name;
    }
    ::unsetenv("KALIMO_HOME");
}

// A photo folder: the progress window shows while the photos are converted off the window's
// thread, then closes, and the crop configurator opens on the converted photos.
TEST(AlbumToolDialogs, MakerShowsProgressWhilePhotosAreConvertedThenOpensTheCrops) {
    test::application<QApplication>();
    test::TempDir temp;
    fs::create_directories(temp / "photos");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        test::writeBytes(temp / "photos" / name, test::greyJpeg(1600, 1200));
    RecordingProcess process;
    FakeClock clock;
    AlbumMakerDialog dialog(temp / "albums", temp.path(), process, clock);
    dialog.show();

    QStringList labels;
    bool progressShown = false;
    int cropsOpened = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* p = dialog.findChild<QProgressDialog*>("photoProgress"); p && p->isVisible()) {
            progressShown = true;
            if (labels.isEmpty() || labels.last() != p->labelText()) labels << p->labelText();
        }
        if (auto* crop = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            crop && crop->objectName() == "cropConfiguratorDialog") {
            auto* p = dialog.findChild<QProgressDialog*>("photoProgress");
            EXPECT_TRUE(!p || !p->isVisible());
            ++cropsOpened;
            crop->reject();
        }
    });
    watch.start(5);
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()));
    watch.stop();

    EXPECT_TRUE(progressShown);
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& l : labels) EXPECT_TRUE(l.endsWith('%') || l == "处理完成，图片导入中...") << l.toStdString();
    EXPECT_EQ(cropsOpened, 1);
    for (const char* name : {"T__a.jpg", "T__b.jpg", "T__c.jpg"}) EXPECT_TRUE(fs::exists(temp / "photos" / name)) << name;
    EXPECT_EQ(dialog.findChild<QLineEdit*>("photoDir")->text(), QString::fromStdString((temp / "photos").string()));
}

// Photos that are not used are listed with their reason once the progress ends, before the crops.
TEST(AlbumToolDialogs, MakerListsThePhotosItDidNotUse) {
    test::application<QApplication>();
    test::TempDir temp;
    fs::create_directories(temp / "photos");
    test::writeBytes(temp / "photos" / "a.jpg", test::greyJpeg(1600, 1200));
    test::writeBytes(temp / "photos" / "small.jpg", test::greyJpeg(800, 600));
    test::writeText(temp / "photos" / "clip.gif", "GIF89a");
    RecordingProcess process;
    FakeClock clock;
    AlbumMakerDialog dialog(temp / "albums", temp.path(), process, clock);
    dialog.show();

    QStringList listed;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) return;
        if (modal->objectName() == "skippedPhotos") {
            if (const char* shot = std::getenv("KALIMO_SHOT")) modal->grab().save(shot);
            auto* list = modal->findChild<QListWidget*>("skippedList");
            for (int i = 0; list && i < list->count(); ++i) listed << list->item(i)->text();
            modal->accept();
        } else if (modal->objectName() == "cropConfiguratorDialog") {
            modal->reject();
        }
    });
    watch.start(5);
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()));
    watch.stop();
    EXPECT_EQ(listed, (QStringList{"clip.gif：不支持的格式", "small.jpg：图片太小（800 * 600）"}));
    EXPECT_TRUE(fs::exists(temp / "photos" / "T__a.jpg"));
}

// The album in date order as a user makes it: "按拍摄时间" chosen, the photo folder picked (its
// photos converted, the crops offered), "制 作": the album's photos follow their dates taken,
// undated last; choosing "按文件名" again puts the folder's table back in name order at once.
TEST(AlbumToolDialogs, MakerMakesTheAlbumInTheOrderOfTheDatesTaken) {
    test::application<QApplication>();
    test::TempDir temp;
    const auto tmpl = test::makeTemplate();
    test::writeBytes(temp / "Love.ef_", std::vector<unsigned char>(tmpl.begin(), tmpl.end()));
    fs::create_directories(temp / "photos");
    auto taken = [](const char* date) {
        test::TiffLayout layout;
        layout.ifd0 = {test::ascii(0x010F, "Canon")};
        layout.exif = {test::ascii(0x9003, date)};
        return test::withApp1(test::tiff(layout), {}, test::greyJpeg(1600, 1200));
    };
    test::writeBytes(temp / "photos" / "a.jpg", taken("2021:08:01 10:00:00"));
    test::writeBytes(temp / "photos" / "b.jpg", test::greyJpeg(1600, 1200));
    test::writeBytes(temp / "photos" / "c.jpg", taken("2019:02:03 04:05:06"));
    RecordingProcess process;
    FakeClock clock;
    Messages messages;
    AlbumMakerDialog dialog(temp / "albums", temp.path(), process, clock);
    dialog.show();
    auto* order = dialog.findChild<QComboBox*>("photoOrder");
    ASSERT_TRUE(order);
    ASSERT_EQ(order->count(), 2);
    EXPECT_EQ(order->itemText(0), "按文件名");
    EXPECT_EQ(order->itemText(1), "按拍摄时间");
    order->setCurrentIndex(1);

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && modal->objectName() == "cropConfiguratorDialog") modal->reject();
    });
    watch.start(5);
    dialog.setTemplate(QString::fromStdString((temp / "Love.ef_").string()));
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()));
    watch.stop();
    dialog.findChild<QPushButton*>("make")->click();
    ASSERT_EQ(messages.texts.value(0), "相册制作成功, 请在屏保主界面选择文件预览!");

    std::string error;
    const auto album = AlbumContainer::load(temp / "albums" / "Love.sc_", ContainerType::Album, &error);
    ASSERT_TRUE(album) << error;
    std::vector<std::string> dates;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto photo = album->image(ItemKind::Photo, k);
        ASSERT_TRUE(photo) << k;
        dates.push_back(exif::readTiff(exif::jpegExifBlock(*photo)).date());
    }
    EXPECT_EQ(dates, (std::vector<std::string>{"2019:02:03 04:05:06", "2021:08:01 10:00:00", ""}));

    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()), false);
    order->setCurrentIndex(0);
    const PhotoCropTable table = PhotoCropTable::load(temp / "photos" / "Photo.ini");
    EXPECT_EQ(table.order, PhotoOrder::Name);
    EXPECT_EQ(table.entries[0].file, "T__a");
}

TEST(AlbumToolDialogs, NetworkMakerAsksForCropsAndNeedsAName) {
    test::application<QApplication>();
    test::TempDir temp;
    fs::create_directories(temp / "photos");
    Messages messages;
    NetworkAlbumDialog dialog(temp.path());
    QStringList questions;
    dialog.ask = [&](const QString& question) {
        questions << question;
        return false;
    };
    dialog.show();
    dialog.setPhotoDirectory(QString::fromStdString((temp / "photos").string()));
    EXPECT_EQ(questions, QStringList{"找不到图片尺寸文件, 是否要配置尺寸?"});
    dialog.findChild<QPushButton*>("make")->click();
    EXPECT_EQ(messages.texts.value(0), "请输入保存的文件名称!");
    EXPECT_FALSE(fs::exists(temp / "NP" / ".nsc_"));
}

TEST(AlbumToolDialogs, PageAsksForEachTool) {
    test::application<QApplication>();
    AlbumToolsPage page;
    int crop = 0, video = 0;
    QObject::connect(&page, &AlbumToolsPage::cropRequested, [&] { ++crop; });
    QObject::connect(&page, &AlbumToolsPage::exportVideoRequested, [&] { ++video; });
    page.findChild<QPushButton*>("cropTable")->click();
    page.findChild<QPushButton*>("exportVideo")->click();
    EXPECT_EQ(crop, 1);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(page.exportButton()->text(), "导出视频");
}

}  // namespace
}  // namespace kalimo::ui
