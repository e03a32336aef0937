// Another program on the same display, for the clipboard tests:
//   ClipboardPeer copy <type> <file>   puts the file's bytes on the clipboard, prints "ready" and serves them until
//                                      another program takes the clipboard or 20 seconds pass;
//   ClipboardPeer paste <type> <file>  waits up to 10 seconds for the type, writes its bytes to the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkPasteboard.h"

using platform::shell::gtk::GtkMainLoop;
using platform::shell::gtk::GtkPasteboard;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc != 4 || !GtkMainLoop::initialize()) return 2;
  // Ends without the exit handlers: GTK and the modules it loads keep allocations for the life of the process,
  // which a leak checker's report at exit would turn into this helper's failure.
  const auto end = [](int status) {
    std::fflush(stdout);
    std::_Exit(status);
  };
  const std::string command = argv[1], type = argv[2], file = argv[3];
  GtkPasteboard pasteboard;
  if (command == "copy") {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!pasteboard.setData(type, bytes)) end(1);
    std::puts("ready");
    std::fflush(stdout);
    // Served while ours; another program's copy replaces the offer.
    GtkMainLoop::runUntil([&] { return !pasteboard.offers(type); }, 20s);
    end(0);
  }
  if (command == "paste") {
    if (!GtkMainLoop::runUntil([&] { return pasteboard.offers(type); }, 10s)) end(1);
    const auto bytes = pasteboard.data(type);
    if (!bytes) end(1);
    std::ofstream(file, std::ios::binary) << *bytes;
    end(0);
  }
  return 2;
}
