/*
 * Checks sha256 and base64 against fixed input and output pairs; digests are turned into lowercase
 * hex first, so that a mismatch prints as readable text.
 */
#include "web/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace web {
namespace {

std::string hex(const std::array<uint8_t, 32>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    // The high four bits go first and zeros are kept, so 0xe3 gives "e3", 0x0a gives "0a", and 32
    // bytes always give 64 characters.
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first last block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Exactly one block of data, then a block of padding alone.
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  // The message gives the input's length, since one input is a million characters long.
  for (const Case& c : cases) EXPECT_EQ(hex(sha256(c.input)), c.digest) << c.input.size() << " bytes";
}

TEST(Base64, KnownVectors) {
  // The last case reaches the end of the alphabet: FF FE FD splits into the six-bit values 63, 63,
  // 59 and 61, which are "//79" in standard base64, where the URL-safe form would have "__79".
  const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"}};
  // Each input is read as a C string up to its first zero byte, so a case holding one needs an
  // explicit length.
  for (auto& c : cases) EXPECT_EQ(base64(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace web
