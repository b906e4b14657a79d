/*
 * Checks still images from path to pixels, and the writing of captured pictures. File tests build
 * their input byte by byte or with Qt in a temporary folder, then run it through LoadStillImage or
 * WriteCaptureBmp and look at the size, the colour, the error text or what is left in the folder.
 * Failures count as much as successes: a broken picture must give a null image with a reason, and
 * a failed capture must leave the previous file as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "player/playback/video/capture.h"
#include "player/playback/video/still_image.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// Only the last dot of the file name counts: "movie.bmp.avi" is a clip and "archive.avi.bmp" a
// picture. A dot in a folder name counts for nothing, so "/a.b/noextension" has no extension at
// all.
TEST(StillImage, ExtensionsInAnyCaseFromTheLastDotOfTheName) {
  const std::pair<const char*, bool> cases[] = {
      {"Photo.JPG", true},        {"photo.jpe", false},         {"a.jpeg", true},
      {"b.Jpeg", true},           {"c.bmp", true},              {"d.GIF", true},
      {"e.Tga", true},            {"f.png", false},             {"clip.mpg", false},
      {"/pics.jpg/clip.mpg", false}, {"/a.b/noextension", false}, {"movie.bmp.avi", false},
      {"archive.avi.bmp", true},  {"", false},
  };
  for (const auto& [path, still] : cases) EXPECT_EQ(IsStillImagePath(path), still) << path;
}

TEST(StillImage, OriginalSizeText) {
  EXPECT_EQ(OriginalSizeText(QSize(2000, 1500)), "ORIGINAL SIZE: 2000 * 1500");
}

// Builds the 18-byte header. Width and height are stored low byte first at offsets 12 and 14,
// where LoadTarga reads them for its size limit; 64 becomes 40 00. The fields left at zero mean no
// image ID and no colour map.
QByteArray TargaHeader(int type, int width, int height, int bits, int descriptor) {
  QByteArray header(18, '\0');
  header[2] = static_cast<char>(type);
  header[12] = static_cast<char>(width & 0xff);
  header[13] = static_cast<char>(width >> 8);
  header[14] = static_cast<char>(height & 0xff);
  header[15] = static_cast<char>(height >> 8);
  header[16] = static_cast<char>(bits);
  header[17] = static_cast<char>(descriptor);
  return header;
}

// Gives each test a fresh folder that is deleted with the fixture, so tests may reuse file names.
class StillFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_TRUE(dir.isValid());
  }
  // The file is closed when this returns, so its bytes are on disk before the path is used.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(StillFiles, DecodesEveryKindOfStillImage) {
  QImage source(40, 30, QImage::Format_RGB32);
  source.fill(QColor(0, 0, 255));
  ASSERT_TRUE(source.save(dir.filePath("blue.JPG"), "JPG"));
  ASSERT_TRUE(source.save(dir.filePath("blue.bmp"), "BMP"));
  // A 1 x 1 red GIF.
  const QByteArray gif = QByteArray::fromHex(
      "47494638396101000100f00000ff000000000021f904000000"
      "00002c00000000010001000002024401003b");
  // Targa: plain true colour top-down (BGR), run-length coded, and grey.
  const QByteArray plain = TargaHeader(2, 2, 1, 24, 0x20) + QByteArray::fromHex("0000ff0000ff");
  // 0x87 starts a run: the high bit marks it and the low seven bits plus one give 8 pixels,
  // exactly 4 x 2. The pixel that follows is red in blue, green, red order.
  const QByteArray rle = TargaHeader(10, 4, 2, 24, 0x20) + QByteArray::fromHex("870000ff");
  const QByteArray grey = TargaHeader(3, 3, 2, 8, 0x20) + QByteArray::fromHex("808080808080");
  struct Case {
    QString path;
    QSize size;
    QColor colour;
  };
  const Case cases[] = {
      {dir.filePath("blue.JPG"), {40, 30}, QColor(0, 0, 255)},
      {dir.filePath("blue.bmp"), {40, 30}, QColor(0, 0, 255)},
      {Write("red.gif", gif), {1, 1}, QColor(255, 0, 0)},
      {Write("plain.tga", plain), {2, 1}, QColor(255, 0, 0)},
      {Write("rle.TGA", rle), {4, 2}, QColor(255, 0, 0)},
      {Write("grey.tga", grey), {3, 2}, QColor(128, 128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QString error;
    const QImage image = LoadStillImage(c.path, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), c.size);
    // The last pixel is the one missing or wrong if decoding stops early. The tolerance is needed
    // for JPEG, which is lossy.
    const QColor got = image.pixelColor(image.width() - 1, image.height() - 1);
    EXPECT_NEAR(got.red(), c.colour.red(), 4);
    EXPECT_NEAR(got.green(), c.colour.green(), 4);
    EXPECT_NEAR(got.blue(), c.colour.blue(), 4);
  }
}

TEST_F(StillFiles, BrokenFilesGiveAReasonAndNoPicture) {
  // A fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(13);
  QByteArray noise(4096, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  // The header promises 64 x 64 = 4096 pixels, but the single run supplies only 8.
  const QByteArray truncatedRle = TargaHeader(10, 64, 64, 24, 0x20) + QByteArray::fromHex("870000ff");
  // 65535 x 65535: refused before 16 GB are asked for.
  const QByteArray huge = TargaHeader(2, 65535, 65535, 24, 0x20) + QByteArray(64, '\0');
  // Covers each way to fail: unreadable content, five bytes where a Targa header needs 18, missing
  // pixels, sides beyond the pixel limit, no file and an empty file.
  const QString paths[] = {
      Write("noise.jpg", noise),         Write("noise.tga", noise),  Write("noise.gif", noise),
      Write("short.tga", QByteArray(5, '\0')), Write("truncated.tga", truncatedRle),
      Write("huge.tga", huge),           dir.filePath("missing.bmp"), Write("empty.bmp", {}),
  };
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    QString error;
    EXPECT_TRUE(LoadStillImage(path, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(Capture, PathIsAbsoluteInTheCurrentDirectory) {
  const QString path = CaptureFilePath();
  EXPECT_TRUE(QDir::isAbsolutePath(path));
  EXPECT_EQ(path, QDir::current().absoluteFilePath("VideoImage.bmp"));
}

TEST_F(StillFiles, CaptureWritesAWholeBitmapAndReplacesTheOldOne) {
  const QString path = dir.filePath("VideoImage.bmp");
  // A row takes 768 * 3 = 2304 bytes, a multiple of 4, so the bitmap has no row padding and its
  // file size can be given exactly.
  QImage picture(768, 576, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  ASSERT_TRUE(WriteCaptureBmp(picture, path));
  // A second colour shows which of the two writes the file holds.
  picture.fill(QColor(200, 10, 30));
  ASSERT_TRUE(WriteCaptureBmp(picture, path));
  QImage back(path, "BMP");
  ASSERT_EQ(back.size(), QSize(768, 576));
  EXPECT_EQ(back.pixelColor(767, 575), QColor(200, 10, 30));
  // Headers plus 24-bit rows, nothing left over from the first file.
  EXPECT_EQ(QFileInfo(path).size(), 54 + 768 * 576 * 3);
  // The bitmap must be the only file, so no temporary file may stay beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"VideoImage.bmp"});
}

// Tries a null picture, a folder that does not exist and a target that is itself a folder. Each
// must return false, with the old bytes intact and no stray file left behind.
TEST_F(StillFiles, FailedCaptureKeepsTheOldFile) {
  const QString path = Write("VideoImage.bmp", "old capture");
  EXPECT_FALSE(WriteCaptureBmp(QImage(), path));
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::white);
  EXPECT_FALSE(WriteCaptureBmp(picture, dir.filePath("no/such/dir/VideoImage.bmp")));
  EXPECT_FALSE(WriteCaptureBmp(picture, dir.path()));  // a folder is in the way
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "old capture");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"VideoImage.bmp"});
}

}  // namespace
}  // namespace solvanta
