#include "console/text_stream.h"

#include <algorithm>

#include "console/control_bytes.h"

void TextOutput::bind(TextSink& sink) {
  sink_ = &sink;
  length_ = 0;
  failed_ = false;
}

// The buffer goes out the moment it is full, so a long statement arrives in 256-byte pieces, in
// order, and the rest of it at the statement's end.
void TextOutput::put(std::string_view text) {
  while (!text.empty() && !failed_) {
    const size_t part = std::min(text.size(), static_cast<size_t>(kBufferSize - length_));
    text.copy(buffer_ + length_, part);
    length_ += static_cast<int>(part);
    text.remove_prefix(part);
    if (length_ == kBufferSize) flush();
  }
}

void TextOutput::endWriteLine() {
  put("\r\n");  // the line end, CR LF
  flush();
}

// A failed write loses its bytes and everything written after it: nothing is retried and
// nothing is reported.
void TextOutput::flush() {
  const int count = length_;
  length_ = 0;
  if (count == 0 || failed_ || sink_ == nullptr) return;
  if (!sink_->write(buffer_, count)) failed_ = true;
}

void TextInput::bind(LineSource& source) {
  source_ = &source;
  line_ = {};
  position_ = 0;
}

// A CR directly before the LF goes with it; the bytes after the LF stay unread for the next
// statement.
void TextInput::readLine() {
  if (position_ >= line_.size()) {
    if (source_ == nullptr) return;
    line_ = source_->readLine();
    position_ = 0;
  }
  while (position_ < line_.size()) {
    if (line_[position_++] == kLineFeed) return;
  }
}
