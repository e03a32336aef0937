#pragma once
// The main queue's time source, in seconds from an arbitrary start. The steady clock runs the application;
// tests drive a manual one.
namespace platform::shell {

class ShellClock {
 public:
  virtual ~ShellClock() = default;
  virtual double now() const = 0;
};

class SteadyShellClock final : public ShellClock {
 public:
  double now() const override;
};

class ManualShellClock final : public ShellClock {
 public:
  double now() const override { return now_; }
  void advance(double seconds) { now_ += seconds; }
  void setNow(double seconds) { now_ = seconds; }

 private:
  double now_ = 0;
};

}  // namespace platform::shell
