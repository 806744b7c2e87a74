// Number items of a statement: the text stream stages exactly the formatter's text, a long one
// in 256-byte pieces like any other item.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/text_stream.h"
#include "format/value_formatter.h"
#include "value_formatter/x87_value.h"

namespace {

class RecordingSink : public TextSink {
 public:
  bool write(const char* bytes, int count) override {
    writes.emplace_back(bytes, static_cast<std::size_t>(count));
    return true;
  }

  std::vector<std::string> writes;
};

TEST(TextOutputNumbers, StagesTheFormattersText) {
  RecordingSink sink;
  TextOutput output(sink);
  output.put("x = ");
  output.putFixed(X87Value(5.1).argument(), RealKind::Double, 1, 0);
  output.put(", u = ");
  output.putFixed(X87Value(-0x1.c29d7ec23c899p+2).argument(), RealKind::Double, 3, 8);
  output.put(", z = ");
  output.putInteger(-32768, 0);
  output.putFixed(X87Value(NAN).argument(), RealKind::Double, 2, 5);
  output.endWriteLine();
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "x = 5.1, u =   -7.041, z = -32768  Nan\r\n");
}

// 10^300 with 2 decimals is 304 characters: the first 256 bytes of the statement go out when
// the buffer fills, the rest at its end.
TEST(TextOutputNumbers, ALongNumberArrivesInPieces) {
  RecordingSink sink;
  TextOutput output(sink);
  output.put("[");
  output.putFixed(X87Value(1e300).argument(), RealKind::Double, 2, 0);
  output.put("]");
  output.endWrite();
  const std::string number =
      ValueFormatter::formatFixed(X87Value(1e300).argument(), RealKind::Double, 2, 0);
  ASSERT_EQ(number.size(), 304u);
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0].size(), 256u);
  EXPECT_EQ(sink.writes[0] + sink.writes[1], "[" + number + "]");
}

}  // namespace
