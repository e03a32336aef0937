#include "StrevioCore/Services/LocalHLSRequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strevio {
namespace {

TEST(LocalHLSRequestReader, DoneAtTheBlankLineEvenAcrossReceives) {
  struct Row {
    const char* what;
    std::vector<std::string> chunks;
    bool complete;
  };
  const Row rows[] = {
      {"one piece", {"GET / HTTP/1.1\r\n\r\n"}, true},
      {"split inside the blank line", {"GET / HTTP/1.1\r\n\r", "\n"}, true},
      {"split after the first CR", {"GET / HTTP/1.1\r", "\n\r\n"}, true},
      {"byte by byte", {"G", "\r", "\n", "\r", "\n"}, true},
      {"bytes after the blank line are kept", {"GET / HTTP/1.1\r\n\r\nbody"}, true},
      {"only line feeds", {"GET / HTTP/1.1\n\n"}, false},
      {"no blank line yet", {"GET / HTTP/1.1\r\n", "Host: x\r\n"}, false},
  };
  for (const auto& row : rows) {
    LocalHLSRequestReader reader;
    std::string all;
    for (const auto& chunk : row.chunks) {
      reader.append(chunk);
      all += chunk;
    }
    EXPECT_EQ(reader.isComplete(), row.complete) << row.what;
    EXPECT_EQ(reader.request(), all) << row.what;
  }
}

TEST(LocalHLSRequestReader, StopsAtTheSoftLimitAndKeepsWhatCame) {
  LocalHLSRequestReader reader;
  const std::string chunk(LocalHLSRequestReader::kReceiveSize, 'a');
  int receives = 0;
  while (!reader.append(chunk)) ++receives;
  EXPECT_EQ(receives + 1, 4);
  EXPECT_EQ(reader.request()->size(), LocalHLSRequestReader::kSoftLimit);
  EXPECT_FALSE(LocalHLSRequestReader().request());
}

}  // namespace
}  // namespace strevio
