#pragma once

// A single-byte character set: ASCII below 0x80 and a table of 128 characters above, each byte
// one character. The console's code pages and the terminal's single-byte encodings are all of
// this kind. The way back, from a character to its byte, is one index made while the program is
// built: for each block of 256 code points the set takes characters from, the byte of each of
// them. A lookup compares the character's block with the few the set has and reads one entry,
// with no search among the characters: it is asked for every typed character and every cell
// sent to a terminal.

#include <array>
#include <cstddef>
#include <cstdint>

class SingleBytePage {
 public:
  // The characters of the bytes 0x80 to 0xFF; 0 marks a byte that is no character.
  using UpperHalf = std::array<char32_t, 128>;

  // Enough for every set there is: a set that takes its characters from more blocks stops the
  // build.
  static constexpr std::size_t kMaxBlocks = 8;

  constexpr explicit SingleBytePage(const UpperHalf& upperHalf);

  // The character of `byte`, or 0 when it is none.
  constexpr char32_t character(uint8_t byte) const {
    return byte < 0x80 ? byte : upperHalf_[byte - 0x80];
  }
  // The byte of `character`, or -1 when the set lacks it. Characters below 0x80 are their own
  // bytes.
  constexpr int byteOf(char32_t character) const;

 private:
  UpperHalf upperHalf_;
  std::array<uint32_t, kMaxBlocks> blocks_{};  // the blocks (code point >> 8) of its characters
  std::size_t blockCount_ = 0;
  // By block and the code point's low eight bits, the byte; 0 where the set has none (no byte of
  // the upper half is 0).
  std::array<std::array<uint8_t, 256>, kMaxBlocks> bytes_{};
};

constexpr SingleBytePage::SingleBytePage(const UpperHalf& upperHalf) : upperHalf_(upperHalf) {
  for (std::size_t i = 0; i < upperHalf.size(); ++i) {
    const char32_t character = upperHalf[i];
    if (character == 0) continue;
    const uint32_t block = character >> 8;
    std::size_t at = 0;
    while (at < blockCount_ && blocks_[at] != block) ++at;
    if (at == blockCount_) blocks_.at(blockCount_++) = block;  // past kMaxBlocks: no constant
    bytes_[at][character & 0xFF] = static_cast<uint8_t>(0x80 + i);
  }
}

constexpr int SingleBytePage::byteOf(char32_t character) const {
  if (character < 0x80) return static_cast<int>(character);
  const uint32_t block = character >> 8;
  for (std::size_t at = 0; at < blockCount_; ++at) {
    if (blocks_[at] != block) continue;
    const uint8_t byte = bytes_[at][character & 0xFF];
    return byte != 0 ? byte : -1;
  }
  return -1;
}
