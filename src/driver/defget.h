// The definition file: lines of a key and a value, "#" comments. Every
// lookup reads the file from its first line, so the first line that carries
// a key wins.
#ifndef VELKARO_DRIVER_DEFGET_H_
#define VELKARO_DRIVER_DEFGET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace driver {

// The value of `key` in the text of a definition file; nullopt when no line
// carries the key with a value.
std::optional<std::string> deflookup(std::string_view deftext, std::string_view key);

// A number read as atol reads it (leading white space, a sign, the digits up
// to the first other character, 0 without digits), keeping its low 16 bits.
uint16_t atol16(std::string_view text);

}  // namespace driver

#endif  // VELKARO_DRIVER_DEFGET_H_
