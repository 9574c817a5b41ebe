// The system's messages for error codes (the suite runs under wine, whose
// messages are its own English texts).
#include <gtest/gtest.h>

#include "platform/windows/windows_errors.hpp"

namespace tidex_lib::platform {
namespace {

TEST(SystemMessage, IsTheSystemTextWithoutItsLineBreak) {
  const std::vector<std::pair<unsigned long, std::string>> cases = {
      {2, "File not found."}, {3, "Path not found."},           {5, "Access denied."},
      {80, "File exists."},   {145, "Directory is not empty."}, {183, "File already exists."},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(system_message(code), text) << code;
  }
}

TEST(SystemMessage, NamesCodesWithoutMessage) {
  EXPECT_EQ(system_message(0x12345), "Unknown error 74565");
}

TEST(ErrorKinds, TakenNamesAndMissingEntries) {
  EXPECT_TRUE(is_already_exists(183));
  EXPECT_TRUE(is_already_exists(80));
  EXPECT_FALSE(is_already_exists(17));  // errno's EEXIST means nothing here
  EXPECT_FALSE(is_already_exists(5));
  EXPECT_TRUE(is_not_found(2));
  EXPECT_TRUE(is_not_found(3));
  EXPECT_FALSE(is_not_found(183));
}

// The kinds and messages that the commands see through platform.hpp.
TEST(ErrorKinds, AreTheLayersOwn) {
  struct Case {
    int code;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {183, ErrorKind::kAlreadyExists},  {80, ErrorKind::kAlreadyExists},
      {2, ErrorKind::kNotFound},         {3, ErrorKind::kNotFound},
      {5, ErrorKind::kPermissionDenied}, {112, ErrorKind::kNoSpace},
      {39, ErrorKind::kNoSpace},         {17, ErrorKind::kOther},
      {28, ErrorKind::kOther},  // errno's ENOSPC means nothing here
      {123, ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsError(c.code).kind, c.kind) << c.code;
    EXPECT_EQ(error_message(OsError(c.code)), system_message(static_cast<unsigned long>(c.code)));
  }
  EXPECT_EQ(OsError(2, ErrorKind::kProgramNotFound).kind, ErrorKind::kProgramNotFound);
}

}  // namespace
}  // namespace tidex_lib::platform
