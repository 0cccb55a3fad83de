// The bytes that no name or line may carry as themselves: a line end would
// split a line of a list, a Ctrl-Z end the text a DOS program reads, an
// escape reach a caller's terminal.
#ifndef VELKARO_HOST_CONTROLBYTE_H_
#define VELKARO_HOST_CONTROLBYTE_H_

namespace host {

// An ASCII control byte: below 0x20, or DEL (0x7F).
constexpr bool iscontrol(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace host

#endif  // VELKARO_HOST_CONTROLBYTE_H_
