// The process services of Windows: standard error for the failure report, the reset of the
// floating-point unit.

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/x87_environment.h"
#include "win32/windows_api.h"

namespace {

class StandardErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetStdHandle(STD_ERROR_HANDLE); }
  void TearDown() override { SetStdHandle(STD_ERROR_HANDLE, saved_); }
  HANDLE saved_ = nullptr;
};

TEST_F(StandardErrorTest, WritesTheBytesToTheHandleStandardErrorHasNow) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
  TextSink& error = Platform::standardError();  // taken before standard error is pointed away
  SetStdHandle(STD_ERROR_HANDLE, writeEnd);

  const std::string line = "Runtime error 208 at $00001A2B\r\n";
  EXPECT_TRUE(error.write(line.data(), static_cast<int>(line.size())));
  CloseHandle(writeEnd);

  std::string received(64, '\0');
  DWORD read = 0;
  ReadFile(readEnd, received.data(), static_cast<DWORD>(received.size()), &read, nullptr);
  received.resize(read);
  EXPECT_EQ(received, line);
  CloseHandle(readEnd);
}

TEST_F(StandardErrorTest, AWriteThatFailsSaysSo) {
  const std::string line = "  $00001A2B\r\n";

  SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Platform::standardError().write(line.data(), static_cast<int>(line.size())));

  const HANDLE readOnly = CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_ERROR_HANDLE, readOnly);
  EXPECT_FALSE(Platform::standardError().write(line.data(), static_cast<int>(line.size())));
  CloseHandle(readOnly);
}

TEST(ResetFloatingPointUnit, LoadsTheProgramsControlWords) {
  const uint16_t defaultControlWord = 0x037F;
  const uint32_t defaultMxcsr = 0x1F80 | 0x0004;  // all masked, a division flag raised
  asm volatile("fldcw %0\n\tldmxcsr %1\n\tfld1\n\tfldz"
               :
               : "m"(defaultControlWord), "m"(defaultMxcsr));

  Platform::resetFloatingPointUnit();

  uint16_t statusWord = 0xFFFF;
  asm volatile("fnstsw %0" : "=m"(statusWord));
  // Bit 6 of the control word is reserved; processors may read it as 1.
  EXPECT_EQ(X87::controlWord() | 0x0040, X87::kControlWord | 0x0040);
  EXPECT_EQ(X87::mxcsr(), X87::kMxcsr);
  EXPECT_EQ(statusWord, 0);  // nothing pending, the register stack empty
}

}  // namespace
