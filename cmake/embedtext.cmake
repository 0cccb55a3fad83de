# Writes a text file's bytes as a C++ array of chars that ends with a NUL,
# for the program to carry the file inside (the web site's script and
# style, src/web/site.js and site.css):
# cmake -DIN=src/web/site.js -DOUT=site_js.cc -DHEADER=web/scriptstyle.h -DNAME=web::kPageScript
#       -P cmake/embedtext.cmake
# HEADER declares NAME as `extern const char NAME[]`. The bytes are
# written as they stand, a blank first line too: the pages hold them and
# hash them as they are, so any change of them is a change of every page.
cmake_policy(VERSION 3.20)
file(READ ${IN} hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
# A NUL would end the text early in every use of it.
if(bytes MATCHES "0x00,")
  message(FATAL_ERROR "${IN} holds a NUL byte")
endif()
# Sixteen bytes to a line (CMake's expressions count no repeats).
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT} "// Made from ${IN} by cmake/embedtext.cmake.\n#include \"${HEADER}\"\n\n"
                  "const char ${NAME}[] = {\n  ${bytes}0x00};\n")
