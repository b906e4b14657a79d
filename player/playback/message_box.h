#pragma once
// Where the clip engine's messages go: a modal box for the user, a recorder
// in tests.
#include <QString>

namespace solvanta {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows `text` under `caption` with an OK button and returns when the user
  // has closed it.
  virtual void Show(const QString& text, const QString& caption) = 0;
};

// A QMessageBox without owner.
class BoxMessageSink : public MessageSink {
 public:
  void Show(const QString& text, const QString& caption) override;
};

}  // namespace solvanta
