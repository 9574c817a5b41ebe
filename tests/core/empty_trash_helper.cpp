// Empties one trash folder and prints the bytes it held: lets a test run the
// trash code as another (unprivileged) user.
#include <cstdio>

#include "platform/linux/linux_trash.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TRASH_FOLDER\n", argv[0]);
    return 2;
  }
  const auto held = tidex_lib::platform::empty_trash_folder(argv[1]);
  std::printf("%llu\n", static_cast<unsigned long long>(held));
  return 0;
}
