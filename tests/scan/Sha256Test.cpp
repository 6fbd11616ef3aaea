#include <gtest/gtest.h>

#include <string>

#include "scan/Sha256.h"

namespace {

std::string Hex(const qm::Sha256Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace

// The FIPS 180-2 examples, and lengths around the padding boundary fed in
// uneven pieces.
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(Hex(qm::Sha256::Of(c.input.data(), c.input.size())), c.digest);
    qm::Sha256 pieces;
    for (size_t i = 0; i < c.input.size(); i += 7) pieces.Update(c.input.data() + i, std::min<size_t>(7, c.input.size() - i));
    EXPECT_EQ(Hex(pieces.Final()), c.digest);
  }
  const std::string million(1000000, 'a');
  qm::Sha256 h;
  for (size_t i = 0; i < million.size(); i += 1000) h.Update(million.data() + i, 1000);
  EXPECT_EQ(Hex(h.Final()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
