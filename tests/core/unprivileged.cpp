/*
 * Starts a program without root's privileges and can hand a file tree to the user it runs as. When
 * the effective user is root, the command line gets a setpriv prefix, and a trial run of `id -u`
 * has to succeed before the real program starts. Both runs go through the same pipe, fork and exec
 * helper.
 */
#include "unprivileged.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tidex_test {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `argv` and collects its standard output.
std::expected<ProgramRun, std::string> run(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) {
    return std::unexpected(std::string("pipe failed"));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return std::unexpected(std::string("fork failed"));
  }
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ProgramRun result;
  char buffer[4096];
  ssize_t got = 0;
  // Reads to end of file before waiting: a child that fills the pipe would block, and waitpid
  // would then never return. End of file comes only because the parent closed its own write end
  // first.
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program that cannot be executed still gives a result, with status 127; one killed by a
  // signal gives -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> unprivileged_prefix() {
  if (::geteuid() != 0) {
    return {};
  }
  return {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
          "--clear-groups"};
}

}  // namespace

uid_t unprivileged_uid() {
  return ::geteuid() == 0 ? kNobody : ::geteuid();
}

gid_t unprivileged_gid() {
  return ::geteuid() == 0 ? kNobody : ::getegid();
}

std::expected<ProgramRun, std::string> run_unprivileged(const fs::path& program,
                                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = unprivileged_prefix();
  if (!argv.empty()) {
    // Can the user be switched at all, and is it then unprivileged?
    std::vector<std::string> probe = argv;
    probe.insert(probe.end(), {"id", "-u"});
    auto probed = run(probe);
    // A missing setpriv shows up here as status 127; a switch that worked prints "65534" and a
    // newline.
    if (!probed || probed->exit_status != 0 || probed->output != std::to_string(kNobody) + "\n") {
      return std::unexpected(std::string("cannot drop root to uid 65534 with setpriv"));
    }
  }
  argv.push_back(program.string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv);
}

void give_tree(const fs::path& root, uid_t uid, gid_t gid) {
  // The iterator below yields only what lies under the root, so the root itself is changed here.
  if (::lchown(root.c_str(), uid, gid) != 0) {
    throw std::runtime_error("lchown failed: " + root.string());
  }
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (::lchown(it->path().c_str(), uid, gid) != 0) {
      throw std::runtime_error("lchown failed: " + it->path().string());
    }
  }
}

}  // namespace tidex_test
