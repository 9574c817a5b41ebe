#include "shell/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstring>

namespace tidex_lib::shell {

namespace {

// The line's level: "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
class LevelFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm& /*tm*/,
              spdlog::memory_buf_t& dest) override {
    std::string_view text;
    switch (msg.level) {
      case spdlog::level::trace:
        text = "TRACE";
        break;
      case spdlog::level::debug:
        text = "DEBUG";
        break;
      case spdlog::level::info:
        text = "INFO";
        break;
      case spdlog::level::warn:
        text = "WARN";
        break;
      default:
        text = "ERROR";
        break;
    }
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return spdlog::level::err;
    case LogLevel::kWarn:
      return spdlog::level::warn;
    case LogLevel::kInfo:
      return spdlog::level::info;
    case LogLevel::kDebug:
      return spdlog::level::debug;
    case LogLevel::kTrace:
      return spdlog::level::trace;
  }
  return spdlog::level::err;
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelFlag>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
  return formatter;
}

std::atomic<Log*> g_qt_target{nullptr};

void route_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Log* log = g_qt_target.load();
  if (log == nullptr) {
    return;
  }
  LogLevel level = LogLevel::kError;
  switch (type) {
    case QtDebugMsg:
      level = LogLevel::kDebug;
      break;
    case QtInfoMsg:
      level = LogLevel::kInfo;
      break;
    case QtWarningMsg:
      level = LogLevel::kWarn;
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      level = LogLevel::kError;
      break;
  }
  const char* category = context.category;
  std::string_view target =
      category == nullptr || std::strcmp(category, "default") == 0 ? "qt" : category;
  const QByteArray utf8 = text.toUtf8();
  log->write(target, level, std::string_view(utf8.constData(), utf8.size()));
}

}  // namespace

Log::Log(const std::filesystem::path& folder, std::string_view file_name, std::size_t max_bytes) {
  sinks_.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  try {
    sinks_.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (folder / file_name).string(), max_bytes, /*max_files=*/1));
  } catch (const spdlog::spdlog_ex& e) {
    file_error_ = e.what();
  }
  for (auto& sink : sinks_) {
    sink->set_formatter(line_formatter());
  }
}

Log::~Log() {
  if (capturing_) {
    qInstallMessageHandler(nullptr);
    g_qt_target.store(nullptr);
  }
  for (auto& sink : sinks_) {
    sink->flush();
  }
}

std::shared_ptr<spdlog::logger> Log::logger_for(std::string_view target) {
  std::lock_guard lock(mutex_);
  if (auto it = loggers_.find(target); it != loggers_.end()) {
    return it->second;
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(target), sinks_.begin(), sinks_.end());
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  loggers_.emplace(std::string(target), logger);
  return logger;
}

void Log::write(std::string_view target, LogLevel level, std::string_view message) {
  logger_for(target)->log(to_spdlog(level), "{}", message);
}

void Log::capture_qt_messages() {
  g_qt_target.store(this);
  qInstallMessageHandler(route_qt_message);
  capturing_ = true;
}

}  // namespace tidex_lib::shell
