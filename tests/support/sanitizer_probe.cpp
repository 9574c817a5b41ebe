// Commits one fault of the kind named on the command line, so that a test
// can show that the sanitizer build reports it and fails:
//   sanitizer-probe heap|overflow|leak
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

int main(int argc, char** argv) {
  const char* kind = argc > 1 ? argv[1] : "";
  const int index = argc;  // not known at compile time
  if (std::strcmp(kind, "heap") == 0) {
    std::vector<int> values(2);
    return values.data()[index];  // past the end of the block
  }
  if (std::strcmp(kind, "overflow") == 0) {
    volatile int value = std::numeric_limits<int>::max() - 1;
    value = value + index;  // signed overflow
    return value == 0;
  }
  if (std::strcmp(kind, "leak") == 0) {
    void* block = std::malloc(64);
    std::memset(block, index, 64);
    block = nullptr;
    return 0;
  }
  return 0;
}
