// The software extended type on this processor against the x87's results for the same seeded
// operands, through a digest of every result and raised condition: the digests below are the
// x87's (on x86-64 the test takes them from the real unit again and checks them), so a build
// for a processor without x87 arithmetic shows here that it computes what the x87 computes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "soft_extended/operands.h"
#if defined(__x86_64__)
#include "soft_extended/x87_reference.h"
#endif

namespace {

using SoftOperands::Binary;
using SoftOperands::Random;

constexpr int kCases = 200'000;

// FNV-1a over the bytes of each result and its status.
class Digest {
 public:
  void add(const void* bytes, std::size_t count) {
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) hash_ = (hash_ ^ byte[i]) * 0x100000001B3u;
  }
  void add(SoftExtended value, std::uint16_t status) {
    const auto bytes = value.encoding();
    add(bytes.data(), bytes.size());
    add(&status, sizeof status);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

enum class Operation { Add, Subtract, Multiply, Divide, SquareRoot, Store, FromDouble };

struct Recorded {
  Operation operation;
  std::uint64_t digest;  // the x87's
};

// Case i of an operation: the operands drawn, the software result and its status.
class Cases {
 public:
  explicit Cases(Operation operation)
      : operation_(operation), random_(0xD1CE0000u + static_cast<unsigned>(operation)) {}

  // Draws the next case's operands.
  void next() {
    switch (operation_) {
      case Operation::Add:
      case Operation::Subtract:
      case Operation::Multiply:
      case Operation::Divide:
        SoftOperands::pair(static_cast<Binary>(operation_), random_, a, b);
        break;
      case Operation::SquareRoot:
      case Operation::Store: a = SoftOperands::operand(random_); break;
      case Operation::FromDouble: d = SoftOperands::doubleOperand(random_); break;
    }
  }

  void addSoftResult(Digest& digest) const {
    SoftExtended::Flags flags;
    SoftExtended result;
    switch (operation_) {
      case Operation::Add: result = add(a, b, flags); break;
      case Operation::Subtract: result = subtract(a, b, flags); break;
      case Operation::Multiply: result = multiply(a, b, flags); break;
      case Operation::Divide: result = divide(a, b, flags); break;
      case Operation::SquareRoot: result = squareRoot(a, flags); break;
      case Operation::Store: {
        const double stored = a.toDouble(flags);
        std::uint64_t bits;
        std::memcpy(&bits, &stored, sizeof bits);
        result = SoftExtended::fromBits(0, bits);  // the double's bits in the digest's form
        break;
      }
      case Operation::FromDouble: result = SoftExtended::fromDouble(d, flags); break;
    }
    digest.add(result, SoftOperands::statusBits(flags));
  }

#if defined(__x86_64__)
  void addX87Result(Digest& digest) const {
    X87Reference::Result result{};
    switch (operation_) {
      case Operation::Add:
      case Operation::Subtract:
      case Operation::Multiply:
      case Operation::Divide:
        result = X87Reference::binary(static_cast<Binary>(operation_), a, b);
        break;
      case Operation::SquareRoot: result = X87Reference::squareRoot(a); break;
      case Operation::Store: {
        std::uint64_t bits;
        result.status = X87Reference::toDouble(a, bits);
        result.value = SoftExtended::fromBits(0, bits);
        break;
      }
      case Operation::FromDouble: result = X87Reference::fromDouble(d); break;
    }
    digest.add(result.value, result.status);
  }
#endif

  SoftExtended a, b;
  double d = 0;

 private:
  Operation operation_;
  Random random_;
};

constexpr Recorded kRecorded[] = {
    {Operation::Add, 0xCAACFC6D47A043C2u},        {Operation::Subtract, 0xBA231382E7B2BB98u},
    {Operation::Multiply, 0x20D0F2764550B91Bu},   {Operation::Divide, 0xD16F08DC105D6ABDu},
    {Operation::SquareRoot, 0xC422E37570EF0697u}, {Operation::Store, 0xD0E93A45054EC181u},
    {Operation::FromDouble, 0xF4B4582A92C056B4u},
};

class ResultDigest : public testing::TestWithParam<Recorded> {};

TEST_P(ResultDigest, IsTheX87s) {
  const Recorded recorded = GetParam();
  Cases cases(recorded.operation);
  Digest soft;
#if defined(__x86_64__)
  Digest x87;
#endif
  for (int i = 0; i < kCases; ++i) {
    cases.next();
    cases.addSoftResult(soft);
#if defined(__x86_64__)
    cases.addX87Result(x87);
#endif
  }
  EXPECT_EQ(soft.value(), recorded.digest) << std::hex << "0x" << soft.value();
#if defined(__x86_64__)
  EXPECT_EQ(x87.value(), recorded.digest) << std::hex << "the x87's: 0x" << x87.value();
#endif
}

std::string operationName(const testing::TestParamInfo<Recorded>& info) {
  static const char* const kNames[] = {"Add",        "Subtract", "Multiply",  "Divide",
                                       "SquareRoot", "Store",    "FromDouble"};
  return kNames[static_cast<int>(info.param.operation)];
}

INSTANTIATE_TEST_SUITE_P(Operations, ResultDigest, testing::ValuesIn(kRecorded), operationName);

}  // namespace
