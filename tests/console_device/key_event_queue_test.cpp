// The queue of key events a host keeps: read one event at a time, every key is its press and
// its release; taken as a line editor takes them, the events up to a key that types its
// character (a stroke as one record), then the run of such keys as their bytes, in the order
// they were queued.

#include "keys/key_event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KeyEvent typing(char character) {
  return {.virtualKeyCode = static_cast<uint16_t>(character - 'a' + 'A'),
          .character = static_cast<uint8_t>(character)};
}
const KeyEvent kLeft{.virtualKeyCode = VirtualKey::kLeft, .virtualScanCode = ScanCode::kLeft};
const KeyEvent kAltX{
    .virtualKeyCode = 'X', .character = 'x', .controlKeyState = ControlKey::kLeftAlt};
const KeyEvent kShift{.virtualKeyCode = VirtualKey::kShift};

// What one event looks like: "+a" a press, "-a" a release, "=a" a stroke, the key named by its
// character or by "<" for Left, "X" for Alt+x, "S" for Shift.
std::string nameOf(const KeyEvent& key) {
  if (key.virtualKeyCode == VirtualKey::kLeft) return "<";
  if (key.virtualKeyCode == VirtualKey::kShift) return "S";
  if ((key.controlKeyState & ControlKey::kLeftAlt) != 0) return "X";
  return std::string(1, static_cast<char>(key.character));
}
std::string nameOf(const InputEvent& event) {
  const char motion = event.type == InputEvent::Type::KeyStroke ? '='
                      : event.key.keyDown                       ? '+'
                                                                : '-';
  std::string name(1, motion);
  name += nameOf(event.key);
  return name;
}

// Everything takeKeys hands over, call by call: the events, " "-separated, then "text:ab".
std::vector<std::string> takeAll(KeyEventQueue& queue, uint32_t capacity, uint32_t textCapacity) {
  std::vector<std::string> calls;
  for (;;) {
    InputEvent events[8];
    uint8_t text[8];
    const ConsoleHost::Keys taken = queue.takeKeys(events, capacity, text, textCapacity);
    if (taken.events == 0 && taken.textBytes == 0) return calls;
    std::string call;
    for (uint32_t i = 0; i < taken.events; ++i) {
      if (i > 0) call += ' ';
      call += nameOf(events[i]);
    }
    if (taken.textBytes > 0) {
      if (!call.empty()) call += ' ';
      call += "text:";
      call.append(text, text + taken.textBytes);
    }
    calls.push_back(call);
  }
}

// A, B, Left, C, Alt+X, D, E, then Shift pressed and released apart, then F.
KeyEventQueue aMix() {
  KeyEventQueue queue;
  for (const char c : std::string("ab")) queue.queueStroke(typing(c));
  queue.queueStroke(kLeft);
  queue.queueStroke(typing('c'));
  queue.queueStroke(kAltX);
  for (const char c : std::string("de")) queue.queueStroke(typing(c));
  queue.queue(kShift, true);
  queue.queue(kShift, false);
  queue.queueStroke(typing('f'));
  return queue;
}

TEST(KeyEventQueue, ALineEditorTakesTextAsBytesAndOtherKeysAsEventsInTheirOrder) {
  KeyEventQueue queue = aMix();
  EXPECT_EQ(queue.pending(), 2u * 8 + 2);
  EXPECT_EQ(takeAll(queue, 8, 8),
            (std::vector<std::string>{"text:ab", "=< text:c", "=X text:de", "+S -S text:f"}));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.pending(), 0u);
}

TEST(KeyEventQueue, EachTakeStopsAtItsCapacity) {
  KeyEventQueue queue = aMix();
  EXPECT_EQ(takeAll(queue, 1, 1),
            (std::vector<std::string>{"text:a", "text:b", "=<", "text:c", "=X", "text:d", "text:e",
                                      "+S", "-S", "text:f"}));
  KeyEventQueue again = aMix();
  EXPECT_EQ(takeAll(again, 2, 1),
            (std::vector<std::string>{"text:a", "text:b", "=< text:c", "=X text:d", "text:e",
                                      "+S -S", "text:f"}));
}

TEST(KeyEventQueue, ReadOneEventAtATimeEveryStrokeIsItsPressThenItsRelease) {
  KeyEventQueue queue = aMix();
  std::vector<std::string> events;
  InputEvent event;
  while (queue.take(event)) events.push_back(nameOf(event));
  EXPECT_EQ(events,
            (std::vector<std::string>{"+a", "-a", "+b", "-b", "+<", "-<", "+c", "-c", "+X", "-X",
                                      "+d", "-d", "+e", "-e", "+S", "-S", "+f", "-f"}));
}

// A stroke whose press was read alone: its release comes next, whichever way is asked.
TEST(KeyEventQueue, AHalfTakenStrokeGivesItsReleaseFirst) {
  KeyEventQueue queue;
  queue.queueStroke(typing('a'));
  queue.queueStroke(typing('b'));
  InputEvent event;
  ASSERT_TRUE(queue.take(event));
  EXPECT_EQ(nameOf(event), "+a");
  EXPECT_EQ(queue.pending(), 3u);
  EXPECT_EQ(takeAll(queue, 8, 8), (std::vector<std::string>{"-a", "text:b"}));
}

// Taking everything gives the storage back: what is queued afterwards comes out alone.
TEST(KeyEventQueue, KeysQueuedAfterAllWereTakenComeOutAlone) {
  KeyEventQueue queue = aMix();
  takeAll(queue, 8, 8);
  queue.queueStroke(kLeft);
  queue.queueStroke(typing('g'));
  EXPECT_EQ(takeAll(queue, 8, 8), (std::vector<std::string>{"=< text:g"}));
}

}  // namespace
