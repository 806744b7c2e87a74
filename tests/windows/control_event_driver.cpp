// Sends a console control event to a program waiting for its line, and reports how the program
// ended and in which output code page it left the console.
//
// usage: control_event_driver.exe RESULT_FILE CODE_PAGE EVENT PROGRAM
//   CODE_PAGE: the console's output code page to start the program in
//   EVENT: ctrl-c or ctrl-break, generated for every process of the console; or early-ctrl-c:
//     200 rounds of a Ctrl+C generated within the program's first 50 ms of its being attached
//     to the console, each round waiting for the program to end, and RESULT_FILE gets "ended N
//     of 200" (and the rounds that hung). Run by hand: wine's default action now and then
//     leaves a program alive (about one round in 2,600), which no test may depend on.
//
// The driver runs in the console it shares with PROGRAM. It sets the output code page, starts
// the program, types "q" and waits until the program has echoed it behind the cursor: its line
// editor is then waiting for the next key, in code page 1251. Then it generates the event,
// waits for the program to end and writes to RESULT_FILE:
//
//   waiting in CODE_PAGE with the cursor at X,Y   the console while the program waited
//   ended with 0xSTATUS                           the program's exit status
//   left in CODE_PAGE with the cursor at X,Y      the console after it ended
//
// The cursor tells an end by the event from an end by Enter, whose echo would have moved it.
// When the program never waits or never ends, or the console refuses to generate the event,
// the file holds one line "failed: WHAT" instead. The driver takes the event itself, so that it
// lives on to report.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kPolls = 900;  // of 100 ms each: a loaded machine may take long to start wine's
constexpr DWORD kEndMilliseconds = 60000;

BOOL WINAPI takeEvent(DWORD) {
  return TRUE;
}

void typeKey(HANDLE input, WCHAR character) {
  INPUT_RECORD records[2] = {};
  for (int i = 0; i < 2; ++i) {
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    records[i].EventType = KEY_EVENT;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = static_cast<WORD>(VkKeyScanW(character) & 0xFF);
    key.uChar.UnicodeChar = character;
  }
  DWORD written = 0;
  WriteConsoleInputW(input, records, 2, &written);
}

// The character left of the cursor is the one typed, and the texts' code page is in force.
bool echoedBehindTheCursor(HANDLE output, WCHAR character) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info) || info.dwCursorPosition.X == 0) return false;
  WCHAR cell = 0;
  DWORD read = 0;
  const COORD left{static_cast<SHORT>(info.dwCursorPosition.X - 1), info.dwCursorPosition.Y};
  ReadConsoleOutputCharacterW(output, &cell, 1, left, &read);
  return read == 1 && cell == character && GetConsoleOutputCP() == 1251;
}

// The output code page and the cursor: "CODE_PAGE with the cursor at X,Y".
std::string consoleState(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  char state[64];
  std::snprintf(state, sizeof state, "%u with the cursor at %d,%d", GetConsoleOutputCP(),
                info.dwCursorPosition.X, info.dwCursorPosition.Y);
  return state;
}

// Starts the program in this console; its thread's handle is closed at once.
bool start(const char* program, PROCESS_INFORMATION& process) {
  std::string commandLine = std::string("\"") + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  return true;
}

std::string runOnce(UINT codePage, DWORD event, const char* program) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  if (!SetConsoleOutputCP(codePage)) return "failed: the code page cannot be set\n";
  SetConsoleCtrlHandler(takeEvent, TRUE);

  PROCESS_INFORMATION process{};
  if (!start(program, process)) return "failed: the program does not start\n";

  typeKey(input, L'q');
  bool waiting = false;
  for (DWORD poll = 0; poll < kPolls && !waiting; ++poll) {
    waiting = echoedBehindTheCursor(output, L'q');
    if (!waiting) Sleep(100);
  }
  if (!waiting) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return "failed: the program never waited for its line\n";
  }
  const std::string whileWaiting = consoleState(output);

  if (!GenerateConsoleCtrlEvent(event, 0)) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return "failed: the console generates no such event\n";
  }
  if (WaitForSingleObject(process.hProcess, kEndMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return "failed: the program did not end\n";
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);

  char statusText[32];
  std::snprintf(statusText, sizeof statusText, "0x%08lX", static_cast<unsigned long>(status));
  return "waiting in " + whileWaiting + "\nended with " + statusText + "\nleft in " +
         consoleState(output) + "\n";
}

// True once the process is one of the console's.
bool attached(DWORD processId) {
  DWORD processes[64];
  const DWORD count = GetConsoleProcessList(processes, 64);
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (processes[i] == processId) return true;
  }
  return false;
}

// Rounds of an event within the program's first 50 ms (a round's delay in ms is its number
// modulo 50): each must end the program.
std::string runEarly(UINT codePage, const char* program) {
  constexpr int kRounds = 200;
  SetConsoleOutputCP(codePage);
  SetConsoleCtrlHandler(takeEvent, TRUE);
  int ended = 0;
  std::string hung;
  for (int round = 0; round < kRounds; ++round) {
    PROCESS_INFORMATION process{};
    if (!start(program, process)) return "failed: the program does not start\n";
    // An event generated before the program is attached to the console never reaches it.
    for (DWORD poll = 0; poll < kPolls * 100 && !attached(process.dwProcessId); ++poll) Sleep(1);
    Sleep(static_cast<DWORD>(round % 50));
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(process.hProcess, kEndMilliseconds / 6) == WAIT_OBJECT_0) {
      ++ended;
    } else {
      hung += " " + std::to_string(round);
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
  }
  return "ended " + std::to_string(ended) + " of " + std::to_string(kRounds) +
         (hung.empty() ? "" : "; hung:" + hung) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: control_event_driver RESULT_FILE CODE_PAGE EVENT PROGRAM\n", stderr);
    return 2;
  }
  const UINT codePage = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
  if (std::strcmp(argv[3], "early-ctrl-c") == 0) {
    const std::string result = runEarly(codePage, argv[4]);
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    std::fputs(result.c_str(), file);
    std::fclose(file);
    return 0;
  }
  DWORD event = 0;
  if (std::strcmp(argv[3], "ctrl-c") == 0) {
    event = CTRL_C_EVENT;
  } else if (std::strcmp(argv[3], "ctrl-break") == 0) {
    event = CTRL_BREAK_EVENT;
  } else {
    std::fprintf(stderr, "control_event_driver: no event %s\n", argv[3]);
    return 2;
  }

  const std::string result = runOnce(codePage, event, argv[4]);
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  std::fputs(result.c_str(), file);
  std::fclose(file);
  return 0;
}
