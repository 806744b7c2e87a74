#pragma once

// The standard text streams. An output statement is a sequence of items collected in a 256-byte
// staging buffer; at the end of the statement (after the CR LF line end, if the statement ends a
// line) the buffer goes to the stream's sink, so every statement's text has arrived when the
// statement ends. A full buffer goes to the sink early. Input comes a line at a time from a
// line source and is consumed up to and including its first LF.

#include <cstdint>
#include <span>
#include <string_view>

#include "format/value_formatter.h"

// Where an output stream's bytes go: the console device, or the standard error handle.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Takes `count` bytes; false when they could not be written.
  virtual bool write(const char* bytes, int count) = 0;
};

// Where an input stream's lines come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Waits for one line and returns it, ending in CR LF; it stays valid until the next call.
  virtual std::span<const uint8_t> readLine() = 0;
};

class TextOutput {
 public:
  static constexpr int kBufferSize = 256;

  TextOutput() = default;
  explicit TextOutput(TextSink& sink) : sink_(&sink) {}
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Binds the stream to a new sink; the staging buffer starts empty.
  void bind(TextSink& sink);

  // One item of a statement.
  void put(std::string_view text);
  // A number item: the formatter writes the text into scratch space on the stack and the stream
  // stages it from there, with no string made for it. Inline, so that only the programs whose
  // statements have numbers link the formatter.
  void putFixed(ValueFormatter::ExtendedFields value, RealKind kind, int decimals, int width) {
    char text[ValueFormatter::kMaxFixedLength];
    put(std::string_view(text, ValueFormatter::writeFixed(text, value, kind, decimals, width)));
  }
#if TABULATE_X87_LONG_DOUBLE
  void putFixed(long double value, RealKind kind, int decimals, int width) {
    char text[ValueFormatter::kMaxFixedLength];
    put(std::string_view(text, ValueFormatter::writeFixed(text, value, kind, decimals, width)));
  }
#endif
  void putInteger(long long value, int width) {
    char text[ValueFormatter::kMaxIntegerLength];
    put(std::string_view(text, ValueFormatter::writeInteger(text, value, width)));
  }
  // Ends a statement that does not end a line.
  void endWrite() {
    flush();
  }
  // Ends a statement that ends a line: CR LF, then the text goes out.
  void endWriteLine();
  // Hands whatever the staging buffer holds to the sink.
  void flush();

  // A write to the sink failed; everything after it is dropped.
  bool failed() const {
    return failed_;
  }

 private:
  TextSink* sink_ = nullptr;  // unbound: output is dropped
  char buffer_[kBufferSize];  // staging buffer of the current statement
  int length_ = 0;            // bytes staged in buffer_
  bool failed_ = false;       // a write failed; later output is dropped
};

class TextInput {
 public:
  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Binds the stream to a new source; nothing is left unread.
  void bind(LineSource& source);

  // A line-reading statement: when nothing is unread, asks the source for a line; then consumes
  // the unread bytes up to and including the first LF. The bytes are discarded.
  void readLine();

 private:
  LineSource* source_ = nullptr;   // unbound: nothing is read
  std::span<const uint8_t> line_;  // the line last read from the source
  size_t position_ = 0;            // the next unread byte of line_
};
