#pragma once
// Maps command numbers to their handlers. Each part of the player registers
// the commands it implements; numbers nobody registered do nothing.
#include <functional>
#include <map>

namespace solvanta {

class CCommandDispatcher {
 public:
  using Handler = std::function<void(int command)>;

  // Registers `handler` for `command`, or for every number of first..last.
  // A later registration of a number replaces the earlier one.
  void Add(int command, Handler handler) { AddRange(command, command, std::move(handler)); }
  void AddRange(int first, int last, Handler handler);

  // Runs the handler of `command`; false when there is none.
  bool Dispatch(int command) const;

 private:
  struct Range {
    int last;
    Handler handler;
  };
  std::map<int, Range> ranges_;  // by first number
};

}  // namespace solvanta
