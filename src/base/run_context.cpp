#include "base/run_context.hpp"

namespace tidex_lib {

namespace {

class Unwatched : public RunContext {
 public:
  bool stop_requested() override { return false; }
  void progress(std::uint64_t /*done*/, std::uint64_t /*total*/) override {}
};

}  // namespace

RunContext& unwatched_run() {
  static Unwatched run;
  return run;
}

RunTracker::RunTracker(RunContext& context, std::uint64_t total)
    : context_(context), total_(total), last_report_(std::chrono::steady_clock::now()) {
  context_.progress(0, total_);
}

void RunTracker::finish() {
  if (!stopped_) {
    done_ = total_;
  }
  context_.progress(done_, total_);
}

void RunTracker::report_if_due() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_report_ >= kReportInterval) {
    last_report_ = now;
    context_.progress(done_, total_);
  }
}

}  // namespace tidex_lib
