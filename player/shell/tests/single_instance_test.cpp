/*
 * Runs CSingleInstance over a local socket in a fresh temporary directory: one instance listens,
 * another hands it a path. The tests cover delivery, failure without a listener, who may take a
 * name, and the size limit. The listener lives on the test's thread and needs its events
 * processed, so a client that waits for it runs on a second thread while QTest::qWaitFor keeps
 * events moving.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <thread>

#include "player/shell/single_instance.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_TRUE(dir_.isValid());
    name_ = dir_.filePath("instance.socket");
  }
  // Hands off from another thread while this one runs the server's events.
  bool HandOffFromThread(const QString& path) {
    // -1 means still running; the thread stores 1 or 0 when HandOff returns.
    std::atomic<int> result{-1};
    std::thread second([&] { result = CSingleInstance(name_).HandOff(path) ? 1 : 0; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 3000));
    // The lambda refers to locals, so the thread must end before this function returns, even after
    // a timed-out wait.
    second.join();
    return result == 1;
  }
  QTemporaryDir dir_;
  QString name_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsItsPathToTheFirst) {
  CSingleInstance first(name_);
  std::vector<QString> received;
  ASSERT_TRUE(first.Listen([&](const QString& path) { received.push_back(path); }));
  EXPECT_TRUE(HandOffFromThread("/media/Vidéos/a clip.mpg"));
  // An empty path still counts as a message and must reach the callback.
  EXPECT_TRUE(HandOffFromThread(""));
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
  EXPECT_EQ(received, (std::vector<QString>{"/media/Vidéos/a clip.mpg", ""}));
}

TEST_F(SingleInstanceTest, WithoutARunningPlayerTheHandOffFailsQuickly) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(CSingleInstance(name_).HandOff("/a.mpg"));
  EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(SingleInstanceTest, ALiveNameIsNotTakenOverButAStaleOneIs) {
  {
    CSingleInstance first(name_);
    ASSERT_TRUE(first.Listen([](const QString&) {}));
    CSingleInstance rival(name_);
    EXPECT_FALSE(rival.Listen([](const QString&) {}));
  }
  // A socket file that nobody serves.
  QFile stale(name_);
  // The block above has destroyed both instances, so this plain file stands at the path with no
  // listener behind it.
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  CSingleInstance next(name_);
  EXPECT_TRUE(next.Listen([](const QString&) {}));
}

TEST_F(SingleInstanceTest, OversizedMessagesAreRefused) {
  CSingleInstance first(name_);
  std::vector<QString> received;
  ASSERT_TRUE(first.Listen([&](const QString& path) { received.push_back(path); }));
  // One character over the limit, and a character takes at least one byte.
  EXPECT_FALSE(CSingleInstance(name_).HandOff(QString(CSingleInstance::kMaxMessageBytes + 1, 'a')));

  std::atomic<bool> done{false};
  std::thread liar([&] {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(1000)) {
      char header[4];
      // The header announces 2147483647 bytes, but only 11 follow.
      qToBigEndian<quint32>(0x7fffffff, header);
      socket.write(header, 4);
      socket.write("/etc/passwd");
      socket.waitForBytesWritten(1000);
      socket.waitForDisconnected(1000);
    }
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 3000));
  liar.join();
  // Gives a late callback another 50 ms to show itself before the list is checked.
  QTest::qWait(50);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace solvanta
