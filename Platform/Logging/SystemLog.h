#pragma once
// The system log, through syslog(3). One handle per subsystem and category; every message is sent as
// "<subsystem> <category>: <message>" under the program's own name, at the priority of its type.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class SystemLog {
 public:
  enum class Type { debug, info, error };

  SystemLog(std::string subsystem, std::string category);

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  // Whether the process's log mask (setlogmask(3)) lets the type's priority through.
  bool isEnabled(Type type) const;
  // Sends the message, whatever the mask says; callers ask isEnabled first when the message is costly.
  void log(Type type, std::string_view message) const;

  // Receives every message in place of syslog(3), for tests; an empty sink restores syslog(3).
  using Sink = std::function<void(const SystemLog& log, Type type, std::string_view message)>;
  static void replaceSink(Sink sink);

 private:
  std::string subsystem_;
  std::string category_;
};

}  // namespace platform
