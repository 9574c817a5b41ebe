// Runs empty_recycle_bin through the bridge on the home trash of the data
// folder it is given (no volume trashes) and prints the reply: the byte count,
// or "error: " and the error text. Lets a test empty a trash as another
// (unprivileged) user.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/bridge.hpp"
#include "core/state/app_state.hpp"
#include "platform/linux/linux_platform.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
    return 2;
  }
  ::setenv("XDG_DATA_HOME", argv[1], 1);
  tidex_lib::platform::LinuxPlatform os([] { return std::vector<std::filesystem::path>(); });
  tidex_lib::state::AppState state;
  auto reply = tidex_lib::dispatch(os, state, "empty_recycle_bin", "{}");
  if (!reply) {
    return 2;
  }
  if (!*reply) {
    std::printf("error: %s\n", reply->error().c_str());
    return 1;
  }
  std::printf("%s\n", reply->value().c_str());
  return 0;
}
