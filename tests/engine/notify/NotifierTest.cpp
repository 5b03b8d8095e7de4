/*
 * Checks the links between subjects and observers, above all when one side is destroyed while
 * still attached. A shared log string records who was told which code, and in what order. A dying
 * subject sends code 8 to its observers, and a dying observer leaves the lists of its subjects.
 */
#include "engine/notify/Notifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace quillon {
namespace {

// Logs "<name><code>" and, on code 8, detaches itself as observers must (unless told not to).
class Observer : public Notifiable {
 public:
  Observer(std::string& log, char name, bool detachOn8 = true)
      : log_(log), name_(name), detachOn8_(detachOn8) {}
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t) override {
    log_ += name_ + std::to_string(code) + ' ';
    if (code == Notifier::kDestroyed && detachOn8_) source->Detach(this);
    // Must stay the last statement: the hook may delete this observer, and its members are gone
    // after that.
    if (onNotify) onNotify(source, code);
  }
  std::function<void(Notifier*, std::int32_t)> onNotify;

 private:
  std::string& log_;
  char name_;
  bool detachOn8_;
};

TEST(NotifierTest, DestroyedSubjectTellsEachObserverEightLastAttachedFirst) {
  std::string log;
  Observer a(log, 'a'), b(log, 'b');
  auto subject = std::make_unique<Notifier>();
  subject->Attach(&a);
  subject->Attach(&b);
  subject->Notify(27, 0);
  subject.reset();
  // Plain notification runs in attach order, teardown in reverse.
  EXPECT_EQ(log, "a27 b27 b8 a8 ");
}

TEST(NotifierTest, ObserverThatDoesNotDetachOnEightIsDetachedAndTeardownEnds) {
  std::string log;
  Observer stubborn(log, 's', false);
  {
    Notifier subject;
    subject.Attach(&stubborn);
  }
  // A single entry: the subject drops an observer that stays attached after its 8 instead of
  // telling it again.
  EXPECT_EQ(log, "s8 ");
  // Destroying the observer now must not touch the destroyed subject (ASan checks).
}

TEST(NotifierTest, ObserverDestroyedFirstLeavesEverySubjectsList) {
  std::string log;
  Notifier one, two;
  {
    Observer gone(log, 'g');
    one.Attach(&gone);
    two.Attach(&gone);
    one.Attach(&gone);  // attached once
    EXPECT_EQ(one.ObserverCount(), 1u);
  }
  EXPECT_EQ(one.ObserverCount(), 0u);
  EXPECT_EQ(two.ObserverCount(), 0u);
  one.Notify(1, 0);
  EXPECT_EQ(log, "");
}

TEST(NotifierTest, NotifySafelySkipsObserversDetachedDuringTheWalk) {
  std::string log;
  Notifier subject;
  Observer a(log, 'a'), b(log, 'b'), c(log, 'c');
  subject.Attach(&a);
  subject.Attach(&b);
  subject.Attach(&c);
  // a is called first and removes b before its turn; the walk must pass over b and still reach c.
  a.onNotify = [&](Notifier* source, std::int32_t code) {
    if (code == 44) source->Detach(&b);
  };
  subject.NotifySafely(44, 0);
  EXPECT_EQ(log, "a44 c44 ");
  EXPECT_FALSE(subject.IsAttached(&b));
}

TEST(NotifierTest, ObserverThatDeletesItselfOnEightIsSafe) {
  std::string log;
  // Created with detaching off, so only its destructor can take it off the list while the subject
  // is being torn down.
  auto* selfDeleting = new Observer(log, 'd', false);
  selfDeleting->onNotify = [selfDeleting](Notifier*, std::int32_t code) {
    if (code == Notifier::kDestroyed) delete selfDeleting;
  };
  Observer last(log, 'l');
  {
    Notifier subject;
    subject.Attach(selfDeleting);
    subject.Attach(&last);
  }
  EXPECT_EQ(log, "l8 d8 ");
}

}  // namespace
}  // namespace quillon
