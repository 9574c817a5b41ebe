#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

// Running a program as an unprivileged user (Linux: the trash tests need
// permissions that root would pass over).
namespace tidex_test {

namespace fs = std::filesystem;

// What a program run by `run_unprivileged` printed and how it ended.
struct ProgramRun {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // its standard output
};

// Runs `program` with `arguments` as an unprivileged user: when this process
// is root, through `setpriv --reuid=65534 --regid=65534 --clear-groups`;
// otherwise as this user. The program must be reachable by that user. Fails
// with the reason when the user cannot be switched (a test then skips).
std::expected<ProgramRun, std::string> run_unprivileged(const fs::path& program,
                                                        const std::vector<std::string>& arguments);

// The user id and group id that `run_unprivileged` runs as.
uid_t unprivileged_uid();
gid_t unprivileged_gid();

// Gives the tree at `root` (links themselves, not their targets) to `uid`
// and `gid`.
void give_tree(const fs::path& root, uid_t uid, gid_t gid);

}  // namespace tidex_test
