// The Win32 console host with standard input that is no console: a pipe, a file, NUL. Its bytes
// come to the console device as typed keys, and its end finishes the line.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/console_device.h"
#include "win32/win32_console_host.h"

namespace {

class RedirectedInputTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetStdHandle(STD_INPUT_HANDLE); }
  void TearDown() override {
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (input_ != nullptr) CloseHandle(input_);
    if (writeEnd_ != nullptr) CloseHandle(writeEnd_);
  }

  // A pipe on standard input holding `bytes`; its writer stays open until closeWriter().
  void pipeInput(const std::string& bytes) {
    ASSERT_TRUE(CreatePipe(&input_, &writeEnd_, nullptr, 4096));
    write(bytes);
    SetStdHandle(STD_INPUT_HANDLE, input_);
  }
  void write(const std::string& bytes) const {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(writeEnd_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  void closeWriter() {
    CloseHandle(writeEnd_);
    writeEnd_ = nullptr;
  }

  // A file of the test's own holding `bytes`, opened for reading on standard input.
  void fileInput(const std::string& bytes) {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameA(folder, "tab", 0, name), 0u);
    const HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    input_ = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_INPUT_HANDLE, input_);
  }

  // NUL on standard input, with the given access.
  void nulInput(DWORD access) {
    input_ = CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_INPUT_HANDLE, input_);
  }

  // The host is made after standard input was pointed where the test wants it.
  Win32ConsoleHost& host() {
    if (host_ == nullptr) host_ = std::make_unique<Win32ConsoleHost>();
    return *host_;
  }

  std::string readLine() {
    if (device_ == nullptr) {
      device_ = std::make_unique<ConsoleDevice>(host());
      device_->open(standardOutput_, standardInput_);
    }
    const std::span<const uint8_t> line = device_->readLine();
    return std::string(line.begin(), line.end());
  }

  std::string nextEvent() {
    InputEvent event;
    if (!host().readInputEvent(event)) return "none";
    char text[80];
    std::snprintf(text, sizeof text, "%s vk %02X scan %02X char %u state %X x%u",
                  event.key.keyDown ? "down" : "up", event.key.virtualKeyCode,
                  event.key.virtualScanCode, event.key.character, event.key.controlKeyState,
                  event.key.repeatCount);
    return text;
  }

  HANDLE saved_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE writeEnd_ = nullptr;
  std::unique_ptr<Win32ConsoleHost> host_;
  TextOutput standardOutput_;
  TextInput standardInput_;
  std::unique_ptr<ConsoleDevice> device_;
};

TEST_F(RedirectedInputTest, ThePauseReadsThePipesBytesAsKeyEvents) {
  pipeInput("x\r");
  closeWriter();

  host().pause();

  ASSERT_EQ(host().pendingInputEvents(), 4u);
  EXPECT_EQ(nextEvent(), "down vk 00 scan 00 char 120 state 0 x1");
  EXPECT_EQ(nextEvent(), "up vk 00 scan 00 char 120 state 0 x1");
  EXPECT_EQ(nextEvent(), "down vk 0D scan 1C char 13 state 0 x1");
  EXPECT_EQ(nextEvent(), "up vk 0D scan 1C char 13 state 0 x1");
  EXPECT_EQ(host().pendingInputEvents(), 0u);
}

TEST_F(RedirectedInputTest, AfterTheEndEveryPauseGivesAnEnter) {
  pipeInput("");
  closeWriter();

  for (int wait = 0; wait < 3; ++wait) {
    host().pause();
    ASSERT_EQ(host().pendingInputEvents(), 2u) << "wait " << wait;
    host().pause();  // keys are waiting: nothing more is made
    ASSERT_EQ(host().pendingInputEvents(), 2u) << "wait " << wait;
    EXPECT_EQ(nextEvent(), "down vk 0D scan 1C char 13 state 0 x1");
    EXPECT_EQ(nextEvent(), "up vk 0D scan 1C char 13 state 0 x1");
  }
}

// Like ReadConsoleInputA, a read with nothing waiting waits for input.
TEST_F(RedirectedInputTest, AReadWithNothingWaitingReadsThePipe) {
  pipeInput("z");
  closeWriter();

  EXPECT_EQ(nextEvent(), "down vk 00 scan 00 char 122 state 0 x1");
  EXPECT_EQ(nextEvent(), "up vk 00 scan 00 char 122 state 0 x1");
  EXPECT_EQ(nextEvent(), "down vk 0D scan 1C char 13 state 0 x1");
}

// A read gives what the pipe holds; it does not wait for a full chunk or for the writer to
// close the pipe.
TEST_F(RedirectedInputTest, APipeStillBeingWrittenGivesWhatItHolds) {
  pipeInput("ab");

  host().pause();
  EXPECT_EQ(host().pendingInputEvents(), 4u);

  write("\r\n");
  closeWriter();
  EXPECT_EQ(readLine(), "ab\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

TEST_F(RedirectedInputTest, TheDeviceReadsThePipesLinesThenEmptyOnes) {
  pipeInput("one\r\ntwo\nthree");
  closeWriter();

  EXPECT_EQ(readLine(), "one\r\n");
  EXPECT_EQ(readLine(), "two\r\n");
  EXPECT_EQ(readLine(), "three\r\n");
  EXPECT_EQ(readLine(), "\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

TEST_F(RedirectedInputTest, Windows1251BytesArriveAsTheyAre) {
  pipeInput("\xC4\xE0\xFF\r");
  closeWriter();

  EXPECT_EQ(readLine(), "\xC4\xE0\xFF\r\n");
}

// More bytes than one read takes: the line goes on across reads, and the editor keeps its
// first 254 bytes.
TEST_F(RedirectedInputTest, ALineLongerThanOneReadGoesOnAcrossReads) {
  pipeInput(std::string(300, 'b') + "\r\nnext\r");
  closeWriter();

  EXPECT_EQ(readLine(),
            std::string(static_cast<size_t>(ConsoleDevice::kMaxLineBytes), 'b') + "\r\n");
  EXPECT_EQ(readLine(), "next\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

// The first read ends with a CR and the next begins with its LF: still one line end, so no
// empty line comes between.
TEST_F(RedirectedInputTest, ACrLfPairSplitBetweenReadsIsOneEnter) {
  const std::string first = std::string(200, 'x') + "\r\n";
  const std::string second(Win32ConsoleHost::kByteChunk - first.size() - 1, 'y');
  pipeInput(first + second + "\r\nd\r");
  closeWriter();

  EXPECT_EQ(readLine(), std::string(200, 'x') + "\r\n");
  EXPECT_EQ(readLine(), second + "\r\n");
  EXPECT_EQ(readLine(), "d\r\n");
}

TEST_F(RedirectedInputTest, AFilesLinesAreRead) {
  fileInput("abc\n");

  EXPECT_EQ(readLine(), "abc\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

TEST_F(RedirectedInputTest, NulIsAnEmptyInput) {
  nulInput(GENERIC_READ);

  EXPECT_EQ(readLine(), "\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

// Standard input open for writing only: every read fails, and that ends the input too.
TEST_F(RedirectedInputTest, AnInputThatCannotBeReadEndsAtOnce) {
  nulInput(GENERIC_WRITE);

  EXPECT_EQ(readLine(), "\r\n");
  EXPECT_EQ(readLine(), "\r\n");
}

TEST_F(RedirectedInputTest, NoStandardInputAtAllEndsAtOnce) {
  SetStdHandle(STD_INPUT_HANDLE, nullptr);

  EXPECT_EQ(readLine(), "\r\n");
}

// The line editor works on the keys as on the keyboard's: Backspace erases the last byte, Esc
// the whole line.
TEST_F(RedirectedInputTest, TheLineEditorActsOnTheKeys) {
  pipeInput(
      "abc\bd\r"
      "gone\x1Bnew\r");
  closeWriter();

  EXPECT_EQ(readLine(), "abd\r\n");
  EXPECT_EQ(readLine(), "new\r\n");
}

}  // namespace
