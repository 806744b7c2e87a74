// Typed input of many keys through the console, for bench/windows_long_input.sh: fills its
// console's input with PRESSES presses and releases of "x" and then an Enter, starts COMMAND
// (sharing the console) and writes to RESULT how long it took to end, in seconds, and its exit
// status. With COMMAND "--read"
// it starts itself as the batched reader the program is measured against: one look
// (PeekConsoleInputW) at up to 4,096 records, one read of exactly those up to the Enter, until
// the Enter's press.
//
// usage: windows_console_input.exe RESULT PRESSES COMMAND...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int readBatches() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::vector<INPUT_RECORD> records(4096);
  for (;;) {
    DWORD peeked = 0;
    if (!PeekConsoleInputW(input, records.data(), 4096, &peeked)) return 1;
    if (peeked == 0) {
      WaitForSingleObject(input, INFINITE);
      continue;
    }
    DWORD wanted = peeked;
    bool enter = false;
    for (DWORD i = 0; i < peeked; ++i) {
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar == L'\r') {
        wanted = i + 1;
        enter = true;
        break;
      }
    }
    DWORD read = 0;
    if (!ReadConsoleInputW(input, records.data(), wanted, &read)) return 1;
    if (enter) return 0;
  }
}

void typePresses(HANDLE input, long presses) {
  std::vector<INPUT_RECORD> records;
  const auto add = [&](WCHAR character, WORD virtualKey, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    records.push_back(record);
  };
  for (long i = 0; i < presses; ++i) {
    add(L'x', 'X', true);
    add(L'x', 'X', false);
  }
  add(L'\r', VK_RETURN, true);
  add(L'\r', VK_RETURN, false);
  for (size_t at = 0; at < records.size();) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<size_t>(records.size() - at, 4096));
    if (!WriteConsoleInputW(input, records.data() + at, count, &written) || written == 0) break;
    at += written;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--reader") return readBatches();
  if (argc < 4) return 2;
  const char* result = argv[1];
  const long presses = std::atol(argv[2]);
  std::string command;
  if (std::string(argv[3]) == "--read") {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    command = std::string("\"") + self + "\" --reader";
  } else {
    for (int i = 3; i < argc; ++i) command += std::string(i > 3 ? " " : "") + "\"" + argv[i] + "\"";
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  typePresses(input, presses);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("cannot start %s\n", command.c_str());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  FILE* out = std::fopen(result, "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%.3f %lu\n",
               static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart, status);
  std::fclose(out);
  return 0;
}
