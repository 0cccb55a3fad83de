// SHA-256 and base64, for the Content-Security-Policy of the site's pages:
// the policy names the one inline script and style by the base64 of their
// SHA-256.
#ifndef VELKARO_WEB_SHA256_H_
#define VELKARO_WEB_SHA256_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace web {

std::array<uint8_t, 32> sha256(std::string_view data);

// Standard base64 with "=" padding.
std::string base64(std::string_view bytes);

}  // namespace web

#endif  // VELKARO_WEB_SHA256_H_
