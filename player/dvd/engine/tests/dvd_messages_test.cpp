#include "player/dvd/engine/dvd_messages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "player/testsupport/qt_test_app.h"

namespace solvanta::dvd {
namespace {

// The owner window goes while its box waits (another file was opened): the
// box ends with it, no answer counts as Yes, and nothing is freed twice.
TEST(BoxDvdMessages, TheOwnerClosingWhileTheBoxWaitsEndsTheBox) {
  testing::EnsureQtApp();
  BoxDvdMessages messages;
  for (const bool ask : {false, true}) {
    SCOPED_TRACE(ask ? "Ask" : "Show");
    auto* owner = new QWidget;
    const QPointer<QWidget> watched = owner;
    owner->show();
    QTimer::singleShot(50, owner, &QObject::deleteLater);
    if (ask)
      EXPECT_FALSE(messages.Ask(owner, QStringLiteral("Accept?"), QStringLiteral("Accept Change?")));
    else
      messages.Show(owner, QStringLiteral("Playback has stopped."), QStringLiteral("Error"), DvdMessages::Icon::Information);
    EXPECT_TRUE(watched.isNull());
  }
}

TEST(BoxDvdMessages, AskAnswersWithTheButtonPressed) {
  testing::EnsureQtApp();
  BoxDvdMessages messages;
  for (const auto& [button, answer] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
    QTimer::singleShot(50, [button = button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(button)->click();
    });
    EXPECT_EQ(messages.Ask(nullptr, QStringLiteral("Accept?"), QStringLiteral("Accept Change?")), answer);
  }
}

}  // namespace
}  // namespace solvanta::dvd
