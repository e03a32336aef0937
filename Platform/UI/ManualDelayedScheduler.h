/*
 * Keeps a clock that moves only in advance(), with each piece of work stored under its absolute
 * due time. The list stays unsorted; advance() searches it afresh each round, so work added by
 * running work is found too.
 */
#pragma once
// A scheduler whose time a test advances: advancing runs, in time order, the work that has come due.
#include <algorithm>
#include <vector>

#include "Platform/UI/DelayedScheduler.h"

namespace platform::ui {

class ManualDelayedScheduler : public DelayedScheduler {
 public:
  void schedule(double seconds, std::function<void()> work) override {
    pending_.push_back({now_ + seconds, order_++, std::move(work)});
  }
  void advance(double seconds) {
    const double until = now_ + seconds;
    for (;;) {
      auto next = std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
        return a.due < b.due || (a.due == b.due && a.order < b.order);
      });
      if (next == pending_.end() || next->due > until) break;
      // Taken out before it runs, because the work may call schedule() and reallocate the list.
      Entry entry = std::move(*next);
      pending_.erase(next);
      // Work scheduled from inside counts from this due time: in advance(5) from 0, work due at 2
      // that schedules 3 more sees that run too.
      now_ = entry.due;
      entry.work();
    }
    now_ = until;
  }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Entry {
    double due;
    long order;
    std::function<void()> work;
  };
  double now_ = 0;
  long order_ = 0;
  std::vector<Entry> pending_;
};

}  // namespace platform::ui
