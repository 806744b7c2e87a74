// The console device's line editor against arbitrary key events: presses and releases of any
// virtual key with any scan code, character byte and modifier state, Alt held over keypad
// digits, events that are no keys, idle looks at the queue, and the user moving the console's
// window between lines. The device reads its lines on the in-memory host; a model of the key
// table (line_editor_model.h) reads the same events. After every line:
// - the line handed back and the line buffer are the model's, at most 256 bytes, ending in
//   CR LF, and the line cursor is back at 0;
// - the cursor is the model's and lies inside the window;
// - every cell of the buffer is the model's: the window shows the model's echo, and no cell
//   outside the window has changed;
// - code page 1251 was in force while the device waited, and the console's is back.
//
// Input: nine bytes set the console up (buffer size, window, cursor, attribute), then four bytes
// per event. Each batch of events ends with an Enter, so every line is finished.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "console/console_device.h"
#include "console/text_stream.h"
#include "fuzz/line_editor_model.h"
#include "support/memory_console_host.h"

namespace {

// A broken promise ends the run; the line says which one.
void require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: check failed\n", file, line);
  std::abort();
}

// ---- What the device shows of itself ----

// The device's state that the checks read, in one place.
struct DeviceView {
  ConsoleDevice::Window window;
  ConsoleDevice::Cursor cursor;
  std::span<const uint8_t> lineBuffer;
  int32_t lineCursor;
  int32_t lineLength;
};

DeviceView viewOf(const ConsoleDevice& device) {
  const ConsoleDevice::StateView state = device.state();
  return {state.window, state.cursor, state.lineBuffer, state.lineCursor, state.lineLength};
}

// ---- The input ----

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
};

// The keys that mean something to the editor or to the keyboard's state, with their scan codes.
struct KeyCap {
  uint16_t virtualKey;
  uint16_t scanCode;
};
constexpr KeyCap kKeys[] = {
    {VirtualKey::kShift, 0x2A},
    {VirtualKey::kControl, 0x1D},
    {VirtualKey::kMenu, 0x38},
    {VirtualKey::kCapital, 0x3A},
    {VirtualKey::kNumLock, 0x45},
    {VirtualKey::kScroll, 0x46},
    {VirtualKey::kReturn, 0x1C},
    {VirtualKey::kBack, 0x0E},
    {VirtualKey::kTab, 0x0F},
    {VirtualKey::kEscape, 0x01},
    {VirtualKey::kSpace, 0x39},
    {VirtualKey::kHome, 0x47},
    {VirtualKey::kEnd, 0x4F},
    {VirtualKey::kLeft, 0x4B},
    {VirtualKey::kRight, 0x4D},
    {VirtualKey::kUp, 0x48},
    {VirtualKey::kDown, 0x50},
    {VirtualKey::kPrior, 0x49},
    {VirtualKey::kNext, 0x51},
    {VirtualKey::kInsert, 0x52},
    {VirtualKey::kDelete, 0x53},
    {VirtualKey::kClear, 0x4C},
    {VirtualKey::kDivide, 0x35},
    {VirtualKey::kMultiply, 0x37},
    {VirtualKey::kNumpad0, 0x52},
    {VirtualKey::kNumpad0 + 1, 0x4F},
    {VirtualKey::kNumpad0 + 2, 0x50},
    {VirtualKey::kNumpad0 + 3, 0x51},
    {VirtualKey::kNumpad0 + 4, 0x4B},
    {VirtualKey::kNumpad0 + 5, 0x4C},
    {VirtualKey::kNumpad0 + 6, 0x4D},
    {VirtualKey::kNumpad0 + 7, 0x47},
    {VirtualKey::kNumpad0 + 8, 0x48},
    {VirtualKey::kNumpad0 + 9, 0x49},
    {VirtualKey::kF1, 0x3B},
    {'A', 0x1E},
    {'C', 0x2E},
    {'H', 0x23},
    {'M', 0x32},
    {'S', 0x1F},
    {'Y', 0x15},
    {'Z', 0x2C},
    {'1', 0x02},
    {0xBC, 0x33},
};
constexpr uint16_t kKeypadDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                           0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr int kRepeats[4] = {1, 2, 4, 32};

// The flags of the fourth byte of an event, bit by bit.
constexpr uint32_t kModifierBits[8] = {
    ControlKey::kRightAlt, ControlKey::kLeftAlt, ControlKey::kRightCtrl, ControlKey::kLeftCtrl,
    ControlKey::kShift,    ControlKey::kNumLock, ControlKey::kCapsLock,  ControlKey::kEnhancedKey,
};

// Event bytes: kind, key, character, modifiers. The kind's top three bits say what it is (0 to
// 5 a key event, 6 an event that is no key, 7 idle looks or the end of a batch); its bit 0 is
// press or release, bits 1-2 which scan code, bits 3-4 how often the event comes.
KeyEvent keyEventOf(uint8_t kind, uint8_t key, uint8_t character, uint8_t modifiers) {
  KeyEvent event;
  event.keyDown = (kind & 1) != 0;
  const KeyCap cap = key < std::size(kKeys) ? kKeys[key] : KeyCap{key, 0};
  event.virtualKeyCode = cap.virtualKey;
  switch ((kind >> 1) & 3) {
    case 0: event.virtualScanCode = cap.scanCode; break;
    case 1: event.virtualScanCode = kKeypadDigitScan[character % 10]; break;
    case 2: event.virtualScanCode = character; break;
    default: event.virtualScanCode = 0; break;
  }
  event.character = character;
  for (int bit = 0; bit < 8; ++bit) {
    if ((modifiers >> bit) & 1) event.controlKeyState |= kModifierBits[bit];
  }
  return event;
}

KeyEvent enterKey() {
  KeyEvent enter;
  enter.keyDown = true;
  enter.virtualKeyCode = VirtualKey::kReturn;
  enter.virtualScanCode = 0x1C;
  enter.character = 13;
  return enter;
}

// ---- The console ----

struct Console {
  MemoryConsoleSetup setup;
  int columns() const { return setup.bufferColumns; }
  int rows() const { return setup.bufferRows; }
  int width() const { return setup.window.right - setup.window.left + 1; }
  int height() const { return setup.window.bottom - setup.window.top + 1; }
};

// A buffer of up to 24 × 8 cells, a window anywhere inside it, the cursor inside the window;
// the keys handed over one event at a time or grouped.
Console consoleOf(Input& input) {
  Console console;
  MemoryConsoleSetup& setup = console.setup;
  setup.bufferColumns = static_cast<int16_t>(1 + input.next() % 24);
  setup.bufferRows = static_cast<int16_t>(1 + input.next() % 8);
  CellRectangle& window = setup.window;
  window.left = static_cast<int16_t>(input.next() % setup.bufferColumns);
  window.right =
      static_cast<int16_t>(window.left + input.next() % (setup.bufferColumns - window.left));
  window.top = static_cast<int16_t>(input.next() % setup.bufferRows);
  window.bottom = static_cast<int16_t>(window.top + input.next() % (setup.bufferRows - window.top));
  setup.cursor.column = static_cast<int16_t>(window.left + input.next() % console.width());
  setup.cursor.row = static_cast<int16_t>(window.top + input.next() % console.height());
  setup.attributes = static_cast<uint16_t>(0xA500 | input.next());  // the device keeps the low byte
  setup.groupsKeys = (input.next() & 1) != 0;  // keys handed over as a terminal host does
  return console;
}

// Every cell different, with an attribute above 0xFF, which the device never writes.
std::vector<LineEditorModel::Cell> distinctCells(const Console& console) {
  std::vector<LineEditorModel::Cell> cells;
  cells.reserve(static_cast<size_t>(console.columns()) * console.rows());
  for (int i = 0; i < console.columns() * console.rows(); ++i) {
    cells.push_back({static_cast<char32_t>(U'\u4E00' + i), static_cast<uint16_t>(0x8000 + i)});
  }
  return cells;
}

// ---- The checks ----

class Checker {
 public:
  Checker(const Console& console, MemoryConsoleHost& host) : console_(console), host_(host) {}

  void checkLine(const ConsoleDevice& device, std::span<const uint8_t> line,
                 const LineEditorModel& model) {
    const DeviceView view = viewOf(device);
    const std::span<const uint8_t> expected = model.line();
    require(view.lineLength >= 2 && view.lineLength <= ConsoleDevice::kLineBufferSize);
    require(static_cast<size_t>(view.lineLength) == expected.size());
    require(std::equal(expected.begin(), expected.end(), view.lineBuffer.begin()));
    require(std::equal(line.begin(), line.end(), expected.begin(), expected.end()));
    require(expected[expected.size() - 2] == 13 && expected.back() == 10);
    require(view.lineCursor == 0);

    const CellRectangle& window = console_.setup.window;
    require(view.window.left == static_cast<uint32_t>(window.left) &&
            view.window.top == static_cast<uint32_t>(window.top) &&
            view.window.right == static_cast<uint32_t>(window.right) &&
            view.window.bottom == static_cast<uint32_t>(window.bottom));
    const CellPosition cursor = host_.cursor();
    require(cursor.column == model.cursor().column && cursor.row == model.cursor().row);
    require(view.cursor.column == static_cast<uint32_t>(cursor.column) &&
            view.cursor.row == static_cast<uint32_t>(cursor.row));
    require(cursor.column >= window.left && cursor.column <= window.right &&
            cursor.row >= window.top && cursor.row <= window.bottom);

    const std::vector<LineEditorModel::Cell>& cells = model.cells();
    for (int row = 0; row < console_.rows(); ++row) {
      for (int column = 0; column < console_.columns(); ++column) {
        const MemoryConsoleHost::Cell& shown = host_.cellAt(row, column);
        const LineEditorModel::Cell& expectedCell =
            cells[static_cast<size_t>(row) * console_.columns() + column];
        require(shown.character == expectedCell.character &&
                shown.attribute == expectedCell.attribute);
      }
    }

    require(host_.outputCodePage() == console_.setup.outputCodePage);
    const std::vector<uint32_t>& whileReading = host_.codePagesWhileReading();
    for (; codePagesSeen_ < whileReading.size(); ++codePagesSeen_) {
      require(whileReading[codePagesSeen_] == 1251);
    }
  }

 private:
  const Console& console_;
  MemoryConsoleHost& host_;  // only read
  size_t codePagesSeen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size};
  const Console console = consoleOf(input);
  MemoryConsoleHost host(console.setup);
  std::vector<LineEditorModel::Cell> cells = distinctCells(console);
  for (int row = 0; row < console.rows(); ++row) {
    for (int column = 0; column < console.columns(); ++column) {
      const LineEditorModel::Cell& cell =
          cells[static_cast<size_t>(row) * console.columns() + column];
      host.setCell(row, column, cell.character, cell.attribute);
    }
  }
  LineEditorModel model(std::move(cells), console.columns(), console.setup.window,
                        console.setup.cursor, static_cast<uint8_t>(console.setup.attributes));
  ConsoleDevice device(host);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  Checker checker(console, host);

  // The key events of a batch, as the model reads them; kept from input to input, so that its
  // storage is allocated once.
  static std::vector<KeyEvent> events;
  events.clear();
  do {
    // A batch: events up to the end of the input or to a move of the window.
    bool moveWindow = false;
    CellRectangle moved{};
    while (!input.done()) {
      const uint8_t kind = input.next(), key = input.next(), character = input.next(),
                    modifiers = input.next();
      if (kind >> 5 == 6) {
        host.queueOtherEvent();
      } else if (kind >> 5 == 7 && (key & 0x80) == 0) {
        host.queueIdle(key % 4);
      } else if (kind >> 5 == 7) {
        moveWindow = true;
        moved.left = static_cast<int16_t>(character % (console.columns() - console.width() + 1));
        moved.top = static_cast<int16_t>(modifiers % (console.rows() - console.height() + 1));
        moved.right = static_cast<int16_t>(moved.left + console.width() - 1);
        moved.bottom = static_cast<int16_t>(moved.top + console.height() - 1);
        break;
      } else {
        const KeyEvent event = keyEventOf(kind, key, character, modifiers);
        for (int i = 0; i < kRepeats[(kind >> 3) & 3]; ++i) {
          host.queueKeyEvent(event);
          events.push_back(event);
        }
      }
    }
    host.queueKeyEvent(enterKey());
    events.push_back(enterKey());

    // A line at a time, until the model has read every event (the device may hold keys it took
    // with those of a line, for the next).
    size_t read = 0;
    while (read < events.size()) {
      model.startLine(host.cursor());
      while (read < events.size() && !model.onKey(events[read++])) {
      }
      const std::span<const uint8_t> line = device.readLine();
      checker.checkLine(device, line, model);
    }
    require(host.queuedEvents() == 0);  // the last line's Enter was the last event
    events.clear();
    if (moveWindow) host.moveWindow(moved);
  } while (!input.done());
  device.close();
  return 0;
}
