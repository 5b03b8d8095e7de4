#pragma once
// A program with the number of the change that chose it (ChangeStamp.h), for copies several threads
// write and read: the plug-in's program and the host's program on its way to the engine. A copy
// takes a program only when its number is not older, so a late delivery never undoes a later
// choice. Any thread, lock-free.

#include <cstdint>

#include "engine/patch/ChangeStamp.h"

namespace quillon {

class NumberedProgram {
 public:
  struct Choice {
    std::int32_t program;
    ChangeStamp stamp;
  };

  std::int32_t Program() const { return static_cast<std::int32_t>(held_.Value()); }
  // The program and its number as one, never waiting.
  Choice Read() const {
    float program = 0.0f;
    ChangeStamp stamp = kNoStamp;
    held_.LoadWhole(program, stamp);
    return {static_cast<std::int32_t>(program), stamp};
  }
  // False when the program held is a newer choice.
  bool Offer(std::int32_t program, ChangeStamp stamp) {
    return held_.Offer(static_cast<float>(program), stamp);
  }

 private:
  StampedValue held_;
};

}  // namespace quillon
